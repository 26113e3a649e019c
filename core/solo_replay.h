// Recording a solo game into a replay and playing it back through the same
// rules and physics (the file format is in core/replay_format.h).
//
// What a solo game needs to be repeated exactly, and where each comes from:
// - the pieces: every letter the game drew, in order (the recorder wraps the
//   game's piece generator; playback hands them out again);
// - the physics: fixed steps of 1/60 s, and the world's own clock for the
//   650 ms before a piece can count as fallen (not the wall clock, which runs
//   on through pauses and at other speeds);
// - the player: the steering keys held as each frame begins and the frame's
//   commands in order, a pointer as its window x with the view it was read in;
// - the start: the ghost's position, rotation and cooldown, which a new game
//   takes over from the last one, and the stored best (it decides the record texts).
// Paused frames step nothing and are not part of the recording.
//
// Recording, as the solo screen drives it each simulated frame:
//   recorder.begin_frame(held, rules);   // before the physics step
//   ...recorder.command(c) for each of the frame's commands, as the rules get them
//   recorder.end_frame(engine, rules);   // after the rules' end of frame
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/game_events.h"
#include "core/physics_engine.h"
#include "core/piece_queue.h"
#include "core/replay_format.h"
#include "core/solo_rules.h"
#include "core/tower.h"
#include "core/translation.h"

namespace wt {

// Everything that decides how a solo game goes on, after a frame: the pieces as
// they stand and move, their squash, the world's clock and the rules' state.
std::uint64_t solo_world_checksum(const TowerPhysicsEngine& engine, const SoloRules& rules);

// A pointer aim as recorded: the window x and the view it was read in.
struct RecordedPointer {
  int window_x = 0;
  ReplayView view;
};

class SoloReplayRecorder {
 public:
  // A new game begins. The pieces the game draws from here on belong to it; the
  // start state (ghost, stored best, drop time) is taken as its first frame begins.
  void start(std::string player, std::string recorded_at);
  // The game's piece generator, recording every letter it hands out.
  PieceGenerator recording(PieceGenerator inner);

  void begin_frame(HeldKeys held, const SoloRules& rules);
  void nudge(int direction) { if (active()) input_.nudge(direction); }
  void rotate(int steps) { if (active()) input_.rotate(steps); }
  void drop() { if (active()) input_.drop(); }
  void aim(double x_offset) { if (active()) input_.aim(x_offset); }
  void pointer(const RecordedPointer& p) { if (active()) input_.pointer(p.window_x, p.view); }
  void end_frame(const TowerPhysicsEngine& engine, const SoloRules& rules);

  // The recording so far as a file with the rules' result; the recorder stops.
  // Nothing when no game is being recorded or not one piece was placed.
  std::optional<ReplayFile> finish(const SoloRules& rules);
  bool recording() const { return started_; }

 private:
  bool active() const { return started_ && frames_ < MAX_REPLAY_FRAMES && input_.frames() > 0; }

  bool started_ = false;
  ReplayHeader header_;
  ReplayInputWriter input_;
  std::vector<std::uint64_t> checksums_;
  std::uint32_t frames_ = 0;
};

enum class ReplayStatus {
  Playing,  // recorded frames are left
  Ended,    // every recorded frame played, with the recorded result
  Differs,  // this build plays the game differently: stopped
};

// A solo replay played back: the recorded input drives SoloRules on a real
// physics world, frame by frame.
class SoloReplayPlayer {
 public:
  explicit SoloReplayPlayer(ReplayFile file);

  // One frame; the frame's effects and sounds for the screen. After the last
  // recorded frame the world goes on settling without input, as after a game.
  // Nothing happens once the replay differs.
  FrameEvents step();
  // Back to frame 0.
  void restart();

  ReplayStatus status() const { return status_; }
  // German, once the status is Differs.
  const std::string& message() const { return message_; }
  std::uint32_t frame() const { return frame_; }
  std::uint32_t total_frames() const { return file_.header.frames; }
  const ReplayHeader& header() const { return file_.header; }
  const TowerPhysicsEngine& engine() const { return *engine_; }
  TowerPhysicsEngine& engine() { return *engine_; }
  const SoloRules& rules() const { return *rules_; }

 private:
  void differs();
  void check_end();

  ReplayFile file_;
  std::unique_ptr<TowerPhysicsEngine> engine_;
  std::unique_ptr<EngineTower> tower_;
  std::unique_ptr<SoloRules> rules_;
  std::unique_ptr<ReplayInputReader> reader_;
  std::size_t next_piece_ = 0;
  bool pieces_ran_out_ = false;
  std::uint32_t frame_ = 0;
  ReplayStatus status_ = ReplayStatus::Playing;
  std::string message_;
};

inline constexpr std::string_view REPLAY_DIFFERS_MESSAGE =
    tr_noop("Diese Wiederholung wurde mit einer anderen Version des Spiels aufgenommen und liefe hier anders ab. "
            "Sie wird deshalb nicht weiter gezeigt.");

}  // namespace wt
