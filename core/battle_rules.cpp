#include "core/battle_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/translation.h"

namespace wt {
namespace {

constexpr int SURVIVAL_FALL_DROPLETS = 16;
constexpr int RACE_FALL_DROPLETS = 14;
constexpr double OWN_CENTRE_X = BASEPLATE_X + PLAYER_OFFSET;

// Drop time and target as the battle uses them: a drop time of 0 (or a negative or
// non-finite one) means the default 10 s; a non-finite target the default 15 blocks.
BattleSettings usable(BattleSettings s) {
  if (!std::isfinite(s.drop_seconds) || s.drop_seconds <= 0.0) s.drop_seconds = MAX_DROP_TIME;
  if (!std::isfinite(s.target_height)) s.target_height = DEFAULT_TARGET_HEIGHT;
  return s;
}

// v with `decimals` digits after the point, as the wire carries it.
double round_to(double v, int decimals) {
  static constexpr double POWERS[] = {1.0, 10.0, 100.0, 1000.0};
  const double p = POWERS[decimals];
  return std::round(v * p) / p;
}

}  // namespace

bool round_over_won(const RoundOver& message, const std::string& player_name, const std::string& opponent_name) {
  // The server relays a ROUND_OVER only to the other side, so it always speaks of
  // the opponent; the names decide unless both players carry the same name.
  const bool same_names = player_name == opponent_name;
  if (message.winner) return *message.winner == player_name && !same_names;
  if (message.loser) return *message.loser != player_name || same_names;
  return false;
}

double recordable_height(double reported) {
  if (!std::isfinite(reported)) return 0.0;
  return std::clamp(reported, 0.0, MAX_RECORDED_HEIGHT);
}

BattleRules::BattleRules(BattleSettings s, PieceGenerator generator)
    : settings(usable(std::move(s))), queue_(settings.piece_sequence, std::move(generator)) {
  control.drop_time = settings.drop_seconds;
  control.piece_timer = settings.drop_seconds;
  take_pieces();
}

void BattleRules::take_pieces() {
  current_piece = queue_.at(piece_idx);
  next_piece = queue_.at(piece_idx + 1);
}

void BattleRules::begin_frame(Tower& tower, HeldKeys held, const std::optional<StateUpdate>& opponent,
                              std::span<const BattleMessage> messages) {
  ++sync_timer;
  opponent_height_ = opponent ? opponent->height : 0.0;
  add_impact_droplets(tower.take_impacts(), PLAYER_OFFSET, events_);
  control.tick_cooldown();
  const double top = tower.top_y();
  if (!done && control.tick_timer()) drop(tower, DropKind::Automatic, top);
  const double h = tower.height_in_blocks();
  score_height(h);
  if (!done && settings.mode == BattleMode::Race) hold_race(h);
  if (!done) check_opponent(opponent);
  for (const BattleMessage& m : messages) handle(m);
  if (!done) control.apply_held(held);
}

void BattleRules::nudge(int direction) {
  if (!done) control.move(direction < 0 ? -BATTLE_KEY_STEP : BATTLE_KEY_STEP);
}

void BattleRules::aim(double x_offset) {
  if (!done) control.aim(x_offset);
}

void BattleRules::rotate(int steps) {
  if (!done) control.rotate(steps, events_);
}

void BattleRules::request_drop(Tower& tower) {
  if (!done && control.can_drop()) drop(tower, DropKind::Manual, 0.0);
}

// top_at_start: the tower's top before the drop, where an automatic drop's
// confetti bursts; a manual drop's bursts at the top measured after it.
void BattleRules::drop(Tower& tower, DropKind kind, double top_at_start) {
  const bool manual = kind == DropKind::Manual;
  tower.drop_piece(current_piece, control.target_x_offset, control.target_rot_idx);
  events_.sounds.push_back(SOUND_DROP);
  ++pieces_placed;
  ++piece_idx;
  score += manual ? MANUAL_DROP_POINTS : AUTO_DROP_POINTS;
  control.after_drop();
  race_hold_timer = 0.0;  // any drop restarts the hold
  take_pieces();
  const double top = manual ? tower.top_y() : top_at_start;
  events_.confetti.push_back({OWN_CENTRE_X + control.target_x_offset, top, DROP_CONFETTI});
}

// Points for new height, cut per frame; a bling for each new multiple of five blocks.
void BattleRules::score_height(double h) {
  if (!(h > max_height)) return;
  const int whole = static_cast<int>(h);
  if (whole > static_cast<int>(max_height) && whole % 5 == 0) events_.sounds.push_back(SOUND_BLING);
  score += static_cast<int>((h - max_height) * POINTS_PER_BLOCK);
  max_height = h;
}

void BattleRules::hold_race(double h) {
  if (!(h >= settings.target_height - RACE_TOLERANCE)) {
    race_hold_timer = 0.0;
    return;
  }
  race_hold_timer += FRAME_DT;
  if (race_hold_timer < RACE_HOLD_TIME) return;
  finish(true, SOUND_BLING);
  round_over_ = RoundOver{settings.player_name, std::nullopt};
}

void BattleRules::check_opponent(const std::optional<StateUpdate>& opponent) {
  if (!opponent) return;
  if (opponent->lost) {
    finish(true, SOUND_BLING);
  } else if (opponent->won) {
    finish(false, SOUND_BOING);
  }
}

void BattleRules::handle(const BattleMessage& message) {
  if (!std::holds_alternative<RoundOver>(message)) {
    // The opponent left, or the connection to it is gone: a battle that can no
    // longer end fairly is won. Also after the end: the result turns into a win
    // (a record already written stays).
    const bool lost = std::holds_alternative<ConnectionLost>(message);
    events_.texts.push_back({lost ? tr("Verbindung zum Gegner verloren!") : tr("Gegner hat das Spiel verlassen!"),
                             double(BASEPLATE_X), 200.0, DANGER_COLOR, 24});
    finish(true, SOUND_BLING);
    return;
  }
  if (done) return;
  const bool win = round_over_won(std::get<RoundOver>(message), settings.player_name, settings.opponent_name);
  finish(win, win ? SOUND_BLING : SOUND_BOING);
}

void BattleRules::finish(bool win, std::string_view sound) {
  done = true;
  won = win;
  events_.sounds.push_back(sound);
}

void BattleRules::count_lost_pieces(Tower& tower) {
  const bool survival = settings.mode == BattleMode::Survival;
  for (const FallenPiece& piece : tower.take_fallen_pieces()) {
    if (survival) {
      --multi_lives;
      events_.texts.push_back({trf("-1 LEBEN! ({lives} übrig)", {std::to_string(std::max(0, multi_lives))}),
                               OWN_CENTRE_X, FALL_TEXT_Y, DANGER_COLOR, 20});
    } else {
      events_.texts.push_back({tr("Block verloren!"), OWN_CENTRE_X, FALL_TEXT_Y, DANGER_COLOR, 20});
    }
    events_.droplets.push_back({piece.x + PLAYER_OFFSET, double(BASEPLATE_Y), piece.color,
                                survival ? SURVIVAL_FALL_DROPLETS : RACE_FALL_DROPLETS});
    events_.sounds.push_back(SOUND_BOING);
    if (survival && multi_lives <= 0) {
      done = true;
      won = false;
      round_over_ = RoundOver{std::nullopt, settings.player_name};
      return;  // the rest of this frame's pieces are gone without costing anything
    }
  }
}

StateUpdate BattleRules::state_update(const Tower& tower) const {
  StateUpdate u;
  u.name = settings.player_name;
  u.height = round_to(tower.height_in_blocks(), 2);
  u.lost = done && !won;
  u.won = done && won;
  u.hold_timer = round_to(race_hold_timer, 2);
  u.cubes = tower.pieces();
  u.blocks_count = static_cast<int>(u.cubes.size());
  for (CubeEntry& c : u.cubes) {
    c.x = round_to(c.x, 1);
    c.y = round_to(c.y, 1);
    c.angle = round_to(c.angle, 3);
    c.squish_x = round_to(c.squish_x, 2);
    c.squish_y = round_to(c.squish_y, 2);
  }
  return u;
}

// Once, when the battle is decided: on the shared database only the host writes
// the match, so it exists once; on a local database each side keeps its own.
void BattleRules::settle_record() {
  if (!done || match_saved) return;
  match_saved = true;
  if (!settings.record_match || (settings.shared_database && !settings.is_host)) return;
  record_ = MatchRecord{settings.player_name, settings.opponent_name,
                        won ? settings.player_name : settings.opponent_name, max_height,
                        recordable_height(opponent_height_)};
}

BattleFrame BattleRules::end_frame(Tower& tower) {
  if (!done) count_lost_pieces(tower);
  BattleFrame f;
  if (sync_timer % STATE_UPDATE_INTERVAL == 0) f.state_update = state_update(tower);
  drain(f);
  return f;
}

BattleFrame BattleRules::leave() {
  BattleFrame f;
  drain(f);
  return f;
}

void BattleRules::drain(BattleFrame& f) {
  settle_record();
  f.events = std::exchange(events_, {});
  f.round_over = std::exchange(round_over_, std::nullopt);
  f.record = std::exchange(record_, std::nullopt);
}

}  // namespace wt
