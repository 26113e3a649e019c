// The shared frame runner of every screen: fetching events through the global
// fullscreen key filter, presenting the frame and holding the pace at 60 frames
// per second on the game clock. It is also the test seam: a test installs a
// scripted input source that pushes SDL events at given frames, switches the
// frame cap off and may look at every frame before it is shown.
//
// A screen's loop:
//   for (;;) {
//     for (const SDL_Event& e : frames::poll_events()) { ... }
//     ... draw on the canvas ...
//     frames::present(canvas);
//   }
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace wt {
class GameControllers;
}

namespace wt::frames {

// True for a key press that switches fullscreen: F11 with any modifiers, or
// Return / keypad Enter while either Alt key is held.
bool is_fullscreen_switch(const SDL_Event& event);

// Installs the global key filter: every later poll_events() calls `toggle` once
// for each switching key press. Installing again replaces the action.
void install_fullscreen_filter(std::function<void()> toggle);
void remove_fullscreen_filter();

// All pending events, oldest first, handed on unchanged: the key presses that
// switched fullscreen stay in the list (a left-stick motion is followed by the
// D-pad events it stands for, see use_game_controllers). Scripted events due at this frame are
// pushed into SDL's queue first, so they travel the same way as real input.
// Once the program is asked to end (core/termination.h; a quit without a window
// close before it is such a request too), every poll returns one quit event and
// nothing else, so each screen steps back until the program ends. Screens take a
// quit as the window's close and leave without asking.
std::vector<SDL_Event> poll_events();

// The gamepads of the running program: every later poll_events() lets them
// follow the hot-plug events and puts the D-pad events that a left-stick motion
// stands for right after that motion (nullptr: none).
void use_game_controllers(GameControllers* controllers);

// Shows the frame: runs the frame hook, presents, ages the canvas's caches,
// counts the frame and waits so that at most FPS frames per second are shown.
void present(Canvas& canvas);

// The 60-frames cap; tests switch it off so headless runs go at full speed.
void set_frame_cap(bool enabled);
bool frame_cap_enabled();

// Frames presented since the program started.
std::uint64_t frames_presented();

// Events for a test to push at given frames. Frame 0 is the first poll_events()
// after the script was installed, frame 1 the next, and so on.
class ScriptedInput {
 public:
  ScriptedInput& at(std::uint64_t frame, const SDL_Event& event);
  ScriptedInput& key(std::uint64_t frame, SDL_Keycode key, Uint16 mod = KMOD_NONE);  // press + release
  ScriptedInput& text(std::uint64_t frame, const std::string& utf8);  // one SDL_TEXTINPUT
  ScriptedInput& click(std::uint64_t frame, int x, int y);            // left press + release
  ScriptedInput& mouse_move(std::uint64_t frame, int x, int y);
  ScriptedInput& quit(std::uint64_t frame);  // the window's close button (close, then quit)

  struct Entry {
    std::uint64_t frame;
    SDL_Event event;
  };
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

void set_scripted_input(ScriptedInput script);
void clear_scripted_input();
// Polls since the script was installed (the frame number the next poll has).
std::uint64_t scripted_frame();

// Called with the canvas before every present (screenshots, frame checks);
// an empty function removes it.
void set_frame_hook(std::function<void(Canvas&, std::uint64_t frame)> hook);

}  // namespace wt::frames
