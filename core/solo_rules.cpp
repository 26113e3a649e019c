/*
 * Runs a solo game frame by frame on top of a Tower and collects its effects and sounds until
 * end_frame hands them over. begin_frame advances drops, height holds and lost lives; player input
 * then acts on the same control state. A drop cancels the hold under way, and a completed hold
 * moves its lowest height into the score. When the lives run out, the result is captured once and
 * waits beside the events for end_frame.
 */
#include "core/solo_rules.h"

#include <algorithm>
#include <utility>

#include "core/layout.h"
#include "core/translation.h"

namespace wt {
namespace {

constexpr int HOLD_CONFETTI = 16;
constexpr int RECORD_CONFETTI = 24;
constexpr int FALL_DROPLETS = 16;
constexpr double GAME_OVER_TEXT_Y = 690.0;

}  // namespace

SoloRules::SoloRules(double prev_best, PieceGenerator generator)
    : prev_best_height(prev_best), queue_("", std::move(generator)) {
  take_pieces();
}

// After a drop the index moves from 0 to 1, so the pair goes from entries 0 and 1 to entries 1 and
// 2.
void SoloRules::take_pieces() {
  current_piece = queue_.at(piece_idx_);
  next_piece = queue_.at(piece_idx_ + 1);
}

void SoloRules::begin_frame(Tower& tower, HeldKeys held) {
  add_impact_droplets(tower.take_impacts(), 0.0, events_);
  // Runs even after game over, so a leftover cooldown can expire before the next game takes it
  // over.
  control.tick_cooldown();
  if (done) return;
  if (control.tick_timer()) drop(tower, DropKind::Automatic);
  // Heights are credited before losses are counted, so a hold that completes in the frame of the
  // last lost life still scores.
  stabilise(tower);
  count_fallen_pieces(tower);
  if (!done) control.apply_held(held);
}

void SoloRules::nudge(int direction) {
  if (!done) control.move(direction < 0 ? -SOLO_KEY_STEP : SOLO_KEY_STEP);
}

void SoloRules::aim(double x_offset) {
  if (!done) control.aim(x_offset);
}

void SoloRules::rotate(int steps) {
  if (!done) control.rotate(steps, events_);
}

void SoloRules::request_drop(Tower& tower) {
  // Only manual drops wait for the cooldown; the timer's drop does not ask for it.
  if (!done && control.can_drop()) drop(tower, DropKind::Manual);
}

void SoloRules::drop(Tower& tower, DropKind kind) {
  const bool manual = kind == DropKind::Manual;
  // The piece and aim are used before after_drop and the index change below can alter them.
  tower.drop_piece(current_piece, control.target_x_offset, control.target_rot_idx);
  events_.sounds.push_back(SOUND_DROP);
  ++pieces_placed;
  score += manual ? MANUAL_DROP_POINTS : AUTO_DROP_POINTS;
  control.after_drop();
  end_hold();
  // Measured after the drop, so the new piece hanging above the tower counts.
  const double top = tower.top_y();
  const double x = BASEPLATE_X + control.target_x_offset;
  events_.confetti.push_back({x, top, DROP_CONFETTI});
  if (manual) {
    events_.texts.push_back({tr("Drop!"), x, top - 30.0});
  } else {
    events_.texts.push_back({tr("Auto-Drop!"), x, top - 30.0, WARNING_COLOR});
  }
  ++piece_idx_;
  take_pieces();
}

void SoloRules::end_hold() {
  height_hold_timer = 0.0;
  candidate_floor = verified_height;
}

// A height counts once the tower has stayed above the banked height for the whole
// hold; what is banked is the lowest height seen meanwhile, so a swaying tower
// earns only what it surely held.
void SoloRules::stabilise(Tower& tower) {
  const double h = tower.height_in_blocks();
  // From a banked 4.0, every frame of the hold must be above 4.1. The negated form also ends the
  // hold on NaN.
  if (!(h > verified_height + SOLO_HEIGHT_TOLERANCE)) {
    end_hold();  // sank back: nothing is credited
    return;
  }
  // The exact test for zero works because end_hold assigns 0.0 and each held frame adds a positive
  // step. Heights of 5.0, 4.7 and 5.2 leave a floor of 4.7.
  candidate_floor = height_hold_timer == 0.0 ? h : std::min(candidate_floor, h);
  height_hold_timer += FRAME_DT;
  if (height_hold_timer < SOLO_HOLD_TIME) return;

  const double gain = candidate_floor - verified_height;  // above the tolerance, so > 0
  // The cast drops fractions: at 10 points per block, a gain of 1.25 would earn 12.
  score += static_cast<int>(gain * POINTS_PER_BLOCK);
  verified_height = candidate_floor;
  max_height = verified_height;
  events_.sounds.push_back(SOUND_BLING);
  const double top = tower.top_y();
  const std::string v = layout::fixed(verified_height, 1);
  if (is_new_record(verified_height)) {
    events_.confetti.push_back({double(BASEPLATE_X), top, RECORD_CONFETTI});
    events_.texts.push_back(
        {trf("NEUER HIGHSCORE! {height} BLÖCKE", {v}), double(BASEPLATE_X), top - 40.0, SUCCESS_COLOR, 20});
  } else {
    events_.confetti.push_back({double(BASEPLATE_X), top, HOLD_CONFETTI});
    events_.texts.push_back(
        {trf("Stabilisiert! {height} Blöcke", {v}), double(BASEPLATE_X), top - 35.0, SUCCESS_COLOR, 24});
  }
  // The next hold is measured from the new height. If 4.7 was banked while the tower stands at
  // 5.2, another hold can begin in the next frame, since 5.2 is above 4.8.
  end_hold();
}

void SoloRules::count_fallen_pieces(Tower& tower) {
  for (const FallenPiece& piece : tower.take_fallen_pieces()) {
    --lives;
    events_.texts.push_back({trf("-1 LEBEN! ({lives} übrig)", {std::to_string(std::max(0, lives))}),
                             double(BASEPLATE_X), FALL_TEXT_Y, DANGER_COLOR, 22});
    events_.droplets.push_back({piece.x, double(BASEPLATE_Y), piece.color, FALL_DROPLETS});
    events_.sounds.push_back(SOUND_BOING);
    if (lives <= 0) {
      done = true;
      events_.texts.push_back({tr("TURM EINGESTÜRZT!"), double(BASEPLATE_X), GAME_OVER_TEXT_Y, DANGER_COLOR, 28});
      return;  // the rest of this frame's pieces are gone without costing anything
    }
  }
}

bool SoloRules::is_new_record(double height) const {
  return prev_best_height > 0.0 && height > prev_best_height;
}

double SoloRules::hud_hold_timer() const {
  // stabilise stops running after game over and may leave the timer above zero, so done has to be
  // tested here.
  const bool holding = !done && candidate_floor > verified_height + SOLO_HEIGHT_TOLERANCE;
  return holding ? height_hold_timer : 0.0;
}

std::string SoloRules::hold_title() const {
  // Uses the lowest height of the hold, so the title can change back: with a best of 8.0, a floor
  // of 8.3 promises a record, but a dip to 7.9 withdraws it.
  return is_new_record(candidate_floor) ? tr("NEUER REKORD HALTEN") : tr("TURM HALTEN");
}

// highscore_saved lets this run every frame and still produce one result per game.
void SoloRules::settle_result() {
  if (!done || highscore_saved) return;
  result_ = SoloResult{score, verified_height, pieces_placed};
  highscore_saved = true;
}

void SoloRules::restart(Tower& tower, double new_prev_best_height) {
  // Must come before the counters are cleared, or a game that ended in this frame would lose its
  // result. Pending events are also left for end_frame.
  settle_result();
  tower.reset();
  done = false;
  score = 0;
  pieces_placed = 0;
  max_height = verified_height = candidate_floor = height_hold_timer = 0.0;
  lives = MAX_LIVES;
  highscore_saved = false;
  control.piece_timer = control.drop_time;
  // The stored best is read before the result of a game that ended this frame is
  // written; that result will raise it all the same.
  prev_best_height = result_ ? std::max(new_prev_best_height, result_->height) : new_prev_best_height;
  queue_.restart_random();
  piece_idx_ = 0;
  take_pieces();
}

SoloFrame SoloRules::end_frame() {
  settle_result();
  // Both exchanges leave empty values behind, so no effect or result is delivered twice.
  return {std::exchange(events_, {}), std::exchange(result_, std::nullopt)};
}

}  // namespace wt
