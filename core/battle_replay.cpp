/*
 * Turns live battle frames into a replay file and drives a fresh engine and rule set from such a
 * file. The recorder writes each frame's input first and hashes the world once the rules are
 * through with it. The player feeds that input back in the same order, so both sides hash at the
 * same point of a frame. Both use the one checksum function, which ties recorded files to the
 * fields it covers.
 */
#include "core/battle_replay.h"

#include <utility>

#include "core/version.h"

namespace wt {

std::uint64_t battle_world_checksum(const TowerPhysicsEngine& engine, const BattleRules& rules) {
  Fnv1a h;
  add_world_state(h, engine);
  // FNV-1a depends on order, so adding, dropping or reordering a field here changes the checksum
  // of the same state, and earlier recordings no longer match.
  for (int n : {rules.score, rules.multi_lives, rules.pieces_placed, rules.done ? 1 : 0, rules.won ? 1 : 0,
                static_cast<int>(rules.piece_idx), rules.sync_timer, rules.control.target_rot_idx,
                rules.control.drop_cooldown}) {
    h.add_u64(static_cast<std::uint64_t>(n));
  }
  for (double x : {rules.max_height, rules.race_hold_timer, rules.control.target_x_offset, rules.control.piece_timer}) {
    h.add_double(x);
  }
  return h.value;
}

ReplayResult battle_result(const BattleRules& rules) {
  return {rules.done, rules.score, rules.max_height, rules.pieces_placed, rules.won, rules.multi_lives};
}

// ---- recording -------------------------------------------------------------

void BattleReplayRecorder::start(const BattleSettings& settings, std::string recorded_at) {
  started_ = true;
  header_ = ReplayHeader{};
  header_.game = "battle";
  header_.build = std::string(game_version());
  header_.player = settings.player_name;
  header_.opponent = settings.opponent_name;
  header_.recorded_at = std::move(recorded_at);
  header_.mode = settings.mode;
  input_ = ReplayInputWriter{};
  checksums_.clear();
  frames_ = 0;
}

void BattleReplayRecorder::begin_frame(HeldKeys held, const std::optional<StateUpdate>& opponent,
                                       std::span<const BattleMessage> messages) {
  // The writer's count runs one ahead while a frame is open: after five full frames both are 5,
  // begin makes it 6 against 5, end evens them. A second begin within a frame is therefore
  // ignored.
  if (!started_ || frames_ >= MAX_REPLAY_FRAMES || input_.frames() > frames_) return;
  input_.begin_frame(held);
  input_.opponent(opponent);
  for (const BattleMessage& m : messages) input_.message(m);
}

void BattleReplayRecorder::end_frame(const TowerPhysicsEngine& engine, const BattleRules& rules) {
  // Equal counts mean no frame was opened, for instance once the frame limit is reached, so
  // nothing is counted or hashed.
  if (!started_ || input_.frames() == frames_) return;
  ++frames_;
  if (frames_ % CHECKSUM_EVERY_FRAMES == 0) checksums_.push_back(battle_world_checksum(engine, rules));
}

std::optional<ReplayFile> BattleReplayRecorder::finish(const BattleRules& rules) {
  if (!started_) return std::nullopt;
  // Cleared before the empty check, so the recorder stops even when no file results.
  started_ = false;
  if (frames_ == 0) return std::nullopt;
  ReplayFile file{std::move(header_), input_.finish(), std::move(checksums_)};
  // The rules' settings as they play (a drop time of 0 means the default).
  file.header.drop_seconds = rules.settings.drop_seconds;
  file.header.target_height = rules.settings.target_height;
  file.header.pieces = rules.decided_pieces();
  file.header.frames = frames_;
  file.header.result = battle_result(rules);
  return file;
}

// ---- playback --------------------------------------------------------------

BattleReplayPlayer::BattleReplayPlayer(ReplayFile file) : ReplayPlayback(std::move(file)) { restart(); }

void BattleReplayPlayer::restart() {
  const ReplayHeader& h = file_.header;
  engine_ = std::make_unique<TowerPhysicsEngine>();
  tower_ = std::make_unique<EngineTower>(*engine_);
  BattleSettings s;
  s.player_name = h.player;
  s.opponent_name = h.opponent;
  s.piece_sequence = h.pieces;
  s.mode = h.mode;
  s.target_height = h.target_height;
  s.drop_seconds = h.drop_seconds;
  s.record_match = false;
  // Reset before the rules are built, because their constructor already asks for the first two
  // pieces and a short sequence calls the generator at once.
  pieces_ran_out_ = false;
  rules_ = std::make_unique<BattleRules>(std::move(s), [this]() {
    pieces_ran_out_ = true;
    return 'I';
  });
  reader_ = std::make_unique<ReplayInputReader>(file_.input, /*battle=*/true);
  opponent_.reset();
  left_ = false;
  rewind();
}

FrameEvents BattleReplayPlayer::step() {
  if (status() == ReplayStatus::Differs) return {};
  ReplayFrameInput input;
  const bool recorded = status() == ReplayStatus::Playing && reader_->next(input);
  // Past the recorded input the last snapshot stays in force, while keys, messages and commands
  // are empty.
  if (recorded) opponent_ = input.opponent;
  engine_->step(FRAME_DT);
  if (left_) return {};  // the player had left: the own tower only settles
  rules_->begin_frame(*tower_, input.held, opponent_, input.messages);
  apply_replay_commands(*rules_, *tower_, input.commands);
  left_ = input.leave;
  // Leaving skips the count of fallen pieces and the state update but still drains pending events.
  FrameEvents events = (input.leave ? rules_->leave() : rules_->end_frame(*tower_)).events;
  if (recorded) recorded_frame_played();
  return events;
}

std::unique_ptr<ReplayPlayback> make_replay_player(ReplayFile file) {
  if (file.header.battle()) return std::make_unique<BattleReplayPlayer>(std::move(file));
  return std::make_unique<SoloReplayPlayer>(std::move(file));
}

}  // namespace wt
