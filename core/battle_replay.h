// Recording one side of a battle into a replay and playing it back (the file
// format is in core/replay_format.h, the solo counterpart in core/solo_replay.h).
//
// The own tower is repeated exactly: the pieces the battle decided, the fixed
// physics step, the steering keys and commands of each frame. The opponent is
// not simulated: its snapshots are recorded as the rules took them (on the
// wire's grid, only what changed), and so are the battle's end messages and
// the player's leaving, so the rules decide the battle again as they did.
//
// Recording, as the battle screen drives it each frame:
//   recorder.begin_frame(held, opponent, messages);  // what rules.begin_frame gets
//   ...recorder.nudge / rotate / drop / aim / pointer, as the rules get them
//   recorder.end_frame(engine, rules);               // after end_frame (or leave(), then this)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/battle_rules.h"
#include "core/physics_engine.h"
#include "core/solo_replay.h"

namespace wt {

// The own tower's world and the rules' state after a frame.
std::uint64_t battle_world_checksum(const TowerPhysicsEngine& engine, const BattleRules& rules);

// What a recorded battle's header says of how it went.
ReplayResult battle_result(const BattleRules& rules);

class BattleReplayRecorder {
 public:
  // A battle begins with these settings.
  void start(const BattleSettings& settings, std::string recorded_at);

  void begin_frame(HeldKeys held, const std::optional<StateUpdate>& opponent,
                   std::span<const BattleMessage> messages);
  void nudge(int direction) { if (active()) input_.nudge(direction); }
  void rotate(int steps) { if (active()) input_.rotate(steps); }
  void drop() { if (active()) input_.drop(); }
  void aim(double x_offset) { if (active()) input_.aim(x_offset); }
  void pointer(const RecordedPointer& p) { if (active()) input_.pointer(p.window_x, p.view); }
  // The player left during this frame (before its end_frame).
  void leave() { if (active()) input_.leave(); }
  void end_frame(const TowerPhysicsEngine& engine, const BattleRules& rules);

  // The recording so far as a file with the rules' result; the recorder stops.
  // Nothing when no battle is being recorded or not one frame was.
  std::optional<ReplayFile> finish(const BattleRules& rules);
  bool recording() const { return started_; }
  std::uint32_t frames() const { return frames_; }

 private:
  bool active() const { return started_ && frames_ < MAX_REPLAY_FRAMES && input_.frames() > frames_; }

  bool started_ = false;
  ReplayHeader header_;
  ReplayInputWriter input_;
  std::vector<std::uint64_t> checksums_;
  std::uint32_t frames_ = 0;
};

// A battle replay played back: the recorded input, snapshots and messages drive
// BattleRules on a real physics world; the opponent's tower is its snapshots.
class BattleReplayPlayer : public ReplayPlayback {
 public:
  explicit BattleReplayPlayer(ReplayFile file);

  FrameEvents step() override;
  void restart() override;
  TowerPhysicsEngine& engine() override { return *engine_; }
  ReplayResult result() const override { return battle_result(*rules_); }
  const BattleRules& rules() const { return *rules_; }
  // The opponent's snapshot as the rules last took it (none before the first).
  const std::optional<StateUpdate>& opponent() const { return opponent_; }

 private:
  std::uint64_t checksum() const override { return battle_world_checksum(*engine_, *rules_); }

  std::unique_ptr<TowerPhysicsEngine> engine_;
  std::unique_ptr<EngineTower> tower_;
  std::unique_ptr<BattleRules> rules_;
  std::unique_ptr<ReplayInputReader> reader_;
  std::optional<StateUpdate> opponent_;
  bool left_ = false;
};

// The player for the file's kind of game.
std::unique_ptr<ReplayPlayback> make_replay_player(ReplayFile file);

}  // namespace wt
