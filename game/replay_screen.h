// The replay screen: a recorded game played back through the real rules and
// physics (core/solo_replay.h, core/battle_replay.h), drawn like solo play or,
// for a battle, like the battle screen (the opponent's tower from its recorded
// snapshots), with a control bar in place of the help bar (core/replay_layout.h):
//
//   pause / continue     Space, or the first button
//   0,5× 1× 2× 4×        keys 1 to 4, or the speed buttons
//   from the start       R, or the restart button
//   jump to the end      End, or its button (fast-forwards, a few seconds of play per frame)
//   keep                 pins the replay (core/replay_store.h): it is never removed
//   copy the path        puts the file's path on the clipboard
//   share                copies the file into the data folder (beside the game's
//                        other files) as "wiederholung-<name>.wtr", and that path
//                        onto the clipboard, ready to send
//   close                Escape, the window's close, or the last button
//
// A file that cannot be read, or that this build plays differently, shows its
// German message on a card instead of the game (a differing replay stops where
// it parts). After the last recorded frame the tower settles for three seconds.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <span>
#include <string>

#include "core/battle_replay.h"
#include "core/replay_layout.h"
#include "core/solo_replay.h"
#include "render/canvas.h"
#include "render/renderer.h"
#include "ui/widgets.h"

namespace wt {

inline constexpr int REPLAY_SETTLE_FRAMES = 3 * FPS;   // after the end
inline constexpr int REPLAY_JUMP_STEPS = 600;          // frames simulated per shown frame when jumping

class ReplayScreen {
 public:
  // replay_folder: where a pinned replay is kept (empty: DATA_DIR/replays).
  ReplayScreen(Canvas& screen, std::string path, ScaleSource scale = {}, std::string replay_folder = {});

  // One frame with this frame's events, drawn but not yet shown. False once the
  // player has closed the screen.
  bool frame(std::span<const SDL_Event> events);

  // Null when the file could not be read (or holds the other kind of game).
  const SoloReplayPlayer* player() const { return dynamic_cast<const SoloReplayPlayer*>(player_.get()); }
  const BattleReplayPlayer* battle() const { return dynamic_cast<const BattleReplayPlayer*>(player_.get()); }
  bool paused() const { return paused_; }
  double speed() const { return layout::REPLAY_SPEEDS[speed_index_]; }
  // The card's message: why the replay is not (or no longer) shown; empty while it plays.
  std::string message() const;
  // The last copy or share's outcome, shown above the bar.
  const std::string& feedback() const { return feedback_; }
  const std::string& path() const { return path_; }
  const PastelButton& button(layout::ReplayControl control) const {
    return buttons_[static_cast<std::size_t>(control)];
  }

 private:
  void handle(const SDL_Event& event);
  void press(layout::ReplayControl control);
  void advance();
  void step_once(bool with_sounds);
  void pin();
  void copy_path();
  void share();
  layout::ReplayLayout screen_layout() const;
  void draw();
  void draw_game();
  void draw_bar(const layout::ReplayLayout& l);
  void place_buttons(const layout::ReplayLayout& l);

  Canvas& screen_;
  std::string path_;
  std::string replay_folder_;
  TowerRenderer renderer_;
  std::unique_ptr<ReplayPlayback> player_;
  std::string own_label_;       // a battle's plates
  std::string opponent_label_;
  std::string load_message_;
  std::array<PastelButton, layout::REPLAY_CONTROLS> buttons_;
  bool paused_ = false;
  std::size_t speed_index_ = 1;
  double step_credit_ = 0.0;  // frames owed at speeds below 1×
  bool jumping_ = false;
  int settle_left_ = REPLAY_SETTLE_FRAMES;
  std::string feedback_;
  bool leaving_ = false;
};

// The screen's own loop until the player closes it.
void run_replay_screen(Canvas& screen, const std::string& path);

}  // namespace wt
