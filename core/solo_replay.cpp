/*
 * Turns a running solo game into a replay and plays it back while checking that it takes the same
 * course. The recorder gathers the drawn letters, each frame's input and a checksum at fixed frame
 * intervals, then hands them over as one file. The player builds a fresh world and rules from that
 * file, feeds the input back in the live order and compares checksums and the final result. The
 * first mismatch stops playback for good until a restart.
 */
#include "core/solo_replay.h"

#include <utility>

#include "core/tetris_shapes.h"
#include "core/version.h"

namespace wt {

// The hash depends on the order of the blocks and of the values added. Changing either, or the set
// of values, makes existing recordings mismatch on playback.
void add_world_state(Fnv1a& h, const TowerPhysicsEngine& engine) {
  h.add_u64(engine.time_ms());
  for (const PlacedBlockPtr& p : engine.placed_blocks()) {
    // Packs two small numbers into one word: shape value 73 with rotation 1 gives 73 * 256 + 1 =
    // 18689.
    h.add_u64(static_cast<std::uint64_t>(p->shape_name) << 8 | static_cast<std::uint64_t>(p->rotation_idx));
    const Vec2 pos = p->position();
    const Vec2 v = p->velocity();
    for (double x : {pos.x, pos.y, p->angle(), v.x, v.y, p->angular_velocity(), p->squish_x, p->squish_y,
                     p->squish_vx, p->squish_vy}) {
      h.add_double(x);
    }
    h.add_u64(p->has_landed ? 1 : 0);
  }
}

std::uint64_t solo_world_checksum(const TowerPhysicsEngine& engine, const SoloRules& rules) {
  Fnv1a h;
  add_world_state(h, engine);
  for (int n : {rules.score, rules.lives, rules.pieces_placed, rules.done ? 1 : 0, rules.control.target_rot_idx,
                rules.control.drop_cooldown}) {
    h.add_u64(static_cast<std::uint64_t>(n));
  }
  for (double x : {rules.verified_height, rules.candidate_floor, rules.height_hold_timer, rules.control.target_x_offset,
                   rules.control.piece_timer}) {
    h.add_double(x);
  }
  return h.value;
}

// ---- recording -------------------------------------------------------------

void SoloReplayRecorder::start(std::string player, std::string recorded_at) {
  started_ = true;
  header_ = ReplayHeader{};
  header_.build = std::string(game_version());
  header_.player = std::move(player);
  header_.recorded_at = std::move(recorded_at);
  input_ = ReplayInputWriter{};
  checksums_.clear();
  frames_ = 0;
}

PieceGenerator SoloReplayRecorder::recording(PieceGenerator inner) {
  if (!inner) inner = uniform_piece_generator();
  // The returned generator holds a pointer to this recorder, which must therefore outlive it and
  // stay at the same address. Once recording stops, letters still pass through but are no longer
  // stored.
  return [this, inner = std::move(inner)]() mutable {
    char c = inner();
    if (!is_shape_name(c)) c = 'I';  // as the piece queue takes it
    if (started_) header_.pieces.push_back(c);
    return c;
  };
}

void SoloReplayRecorder::begin_frame(HeldKeys held, const SoloRules& rules) {
  if (!started_ || frames_ >= MAX_REPLAY_FRAMES) return;
  // Start values are read only before the first frame's input exists. The rules' own begin_frame
  // ticks the cooldown and timer, so this call has to come first or playback would start one tick
  // off.
  if (input_.frames() == 0) {
    header_.prev_best_height = rules.prev_best_height;
    header_.drop_seconds = rules.control.drop_time;
    header_.start_x_offset = rules.control.target_x_offset;
    header_.start_rotation = rules.control.target_rot_idx;
    header_.start_cooldown = rules.control.drop_cooldown;
  }
  input_.begin_frame(held);
}

void SoloReplayRecorder::end_frame(const TowerPhysicsEngine& engine, const SoloRules& rules) {
  // Equal counts mean that no begin_frame came before this call, so no frame is counted.
  if (!started_ || frames_ >= MAX_REPLAY_FRAMES || input_.frames() == frames_) return;
  ++frames_;
  if (frames_ % CHECKSUM_EVERY_FRAMES == 0) checksums_.push_back(solo_world_checksum(engine, rules));
}

std::optional<ReplayFile> SoloReplayRecorder::finish(const SoloRules& rules) {
  if (!started_) return std::nullopt;
  started_ = false;
  if (rules.pieces_placed == 0 || frames_ == 0) return std::nullopt;
  // The members are moved out here, and start() gives them fresh values before the next recording.
  ReplayFile file{std::move(header_), input_.finish(), std::move(checksums_)};
  file.header.frames = frames_;
  file.header.result = {rules.done, rules.score, rules.verified_height, rules.pieces_placed};
  return file;
}

// ---- playback --------------------------------------------------------------

void ReplayPlayback::rewind() {
  frame_ = 0;
  status_ = ReplayStatus::Playing;
  message_.clear();
  // A recording with no frames is decided at once. This reads the result, so the rules must
  // already exist when rewind runs.
  check_end();
}

void ReplayPlayback::recorded_frame_played() {
  ++frame_;
  if (pieces_ran_out_) return differs();
  if (frame_ % CHECKSUM_EVERY_FRAMES == 0) {
    // With an interval of 60, frame 120 uses index 120 / 60 - 1 = 1. A missing checksum counts as
    // a mismatch.
    const std::size_t i = frame_ / CHECKSUM_EVERY_FRAMES - 1;
    if (i >= file_.checksums.size() || file_.checksums[i] != checksum()) return differs();
  }
  check_end();
}

void ReplayPlayback::check_end() {
  if (frame_ < file_.header.frames) return;
  // The result also covers the frames after the last checksum: with an interval of 60 and 150
  // frames, the final 30 have no checksum of their own.
  if (result() == file_.header.result) {
    status_ = ReplayStatus::Ended;
  } else {
    differs();
  }
}

void ReplayPlayback::differs() {
  status_ = ReplayStatus::Differs;
  message_ = std::string(REPLAY_DIFFERS_MESSAGE);
}

SoloReplayPlayer::SoloReplayPlayer(ReplayFile file) : ReplayPlayback(std::move(file)) { restart(); }

void SoloReplayPlayer::restart() {
  engine_ = std::make_unique<TowerPhysicsEngine>();
  tower_ = std::make_unique<EngineTower>(*engine_);
  // Both piece fields must be reset before SoloRules is built, because its constructor already
  // asks for the first pieces.
  next_piece_ = 0;
  pieces_ran_out_ = false;
  PieceGenerator recorded = [this]() {
    if (next_piece_ < file_.header.pieces.size()) return file_.header.pieces[next_piece_++];
    // The filler piece lets the current frame finish; recorded_frame_played then reports the
    // difference.
    pieces_ran_out_ = true;
    return 'I';
  };
  rules_ = std::make_unique<SoloRules>(file_.header.prev_best_height, std::move(recorded));
  PieceControl& control = rules_->control;
  control.drop_time = control.piece_timer = file_.header.drop_seconds;
  control.target_x_offset = file_.header.start_x_offset;
  control.target_rot_idx = file_.header.start_rotation;
  control.drop_cooldown = file_.header.start_cooldown;
  reader_ = std::make_unique<ReplayInputReader>(file_.input);
  rewind();
}

FrameEvents SoloReplayPlayer::step() {
  if (status() == ReplayStatus::Differs) return {};
  ReplayFrameInput input;
  // After the end the reader is no longer asked, so input keeps its empty defaults and the frame
  // is not checked.
  const bool recorded = status() == ReplayStatus::Playing && reader_->next(input);
  engine_->step(FRAME_DT);
  rules_->begin_frame(*tower_, input.held);
  apply_replay_commands(*rules_, *tower_, input.commands);
  // Only the events are passed on; a result to save is dropped, so watching a replay does not hand
  // out a new score.
  FrameEvents events = rules_->end_frame().events;
  if (recorded) recorded_frame_played();
  return events;
}

ReplayResult SoloReplayPlayer::result() const {
  const SoloRules& r = *rules_;
  return {r.done, r.score, r.verified_height, r.pieces_placed};
}

}  // namespace wt
