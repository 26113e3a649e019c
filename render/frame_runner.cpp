#include "render/frame_runner.h"

#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "core/config.h"
#include "core/termination.h"
#include "display/game_controllers.h"

namespace wt::frames {
namespace {

constexpr double FRAME_MS = 1000.0 / FPS;

// State of the one runner of the process; only the main thread touches it.
struct RunnerState {
  std::function<void()> fullscreen_toggle;
  bool cap = true;
  double next_frame_ms = -1.0;  // game-clock time the next frame may be shown at
  std::uint64_t presented = 0;
  ScriptedInput script;
  bool script_active = false;
  std::uint64_t script_frame = 0;
  std::function<void(Canvas&, std::uint64_t)> hook;
  GameControllers* controllers = nullptr;
  bool window_closing = false;  // a window close came; the quit after it is the player's
};

RunnerState& runner_state() {
  static RunnerState s;
  return s;
}

SDL_Event key_event(Uint32 type, SDL_Keycode key, Uint16 mod) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event button_event(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

void push_due_script_events() {
  RunnerState& s = runner_state();
  if (!s.script_active) return;
  for (const auto& entry : s.script.entries()) {
    if (entry.frame == s.script_frame) {
      SDL_Event e = entry.event;
      SDL_PushEvent(&e);
    }
  }
  ++s.script_frame;
}

// The window's close button sends a window close and then the quit; a quit
// alone comes from the system (the session ends, or SDL's own signal handlers
// where ours are not installed) and asks the whole program to end.
void note_quit_source(const SDL_Event& e) {
  RunnerState& s = runner_state();
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    s.window_closing = true;
  } else if (e.type == SDL_QUIT) {
    if (!s.window_closing) termination::request();
    s.window_closing = false;
  }
}

SDL_Event quit_event() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  e.quit.timestamp = SDL_GetTicks();
  return e;
}

void wait_for_frame_slot() {
  RunnerState& s = runner_state();
  const double now = static_cast<double>(clock::ticks_ms());
  // After a stall (or at the first frame) start the rhythm anew instead of rushing.
  if (s.next_frame_ms < 0.0 || now - s.next_frame_ms > FRAME_MS || s.next_frame_ms - now > 2 * FRAME_MS) {
    s.next_frame_ms = now;
  }
  s.next_frame_ms += FRAME_MS;
  const double wait = std::min(s.next_frame_ms - now, FRAME_MS);
  if (wait >= 1.0) SDL_Delay(static_cast<Uint32>(wait));
}

}  // namespace

bool is_fullscreen_switch(const SDL_Event& event) {
  // A held key repeats its press; only the first press switches, else holding
  // it would flip the window back and forth.
  if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return false;
  const SDL_Keycode key = event.key.keysym.sym;
  if (key == SDLK_F11) return true;
  const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
  return alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER);
}

void install_fullscreen_filter(std::function<void()> toggle) {
  runner_state().fullscreen_toggle = std::move(toggle);
}

void remove_fullscreen_filter() { runner_state().fullscreen_toggle = nullptr; }

std::vector<SDL_Event> poll_events() {
  push_due_script_events();
  std::vector<SDL_Event> events;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    note_quit_source(e);
    events.push_back(e);
    // A stick motion is followed by the D-pad presses it stands for.
    if (runner_state().controllers != nullptr) {
      for (const SDL_Event& dpad : runner_state().controllers->follow(e)) events.push_back(dpad);
    }
  }
  if (runner_state().fullscreen_toggle) {
    for (const SDL_Event& ev : events) {
      if (is_fullscreen_switch(ev)) runner_state().fullscreen_toggle();
    }
  }
  // Ending the program: every screen sees a window close, alone, at every poll,
  // until all of them have stepped back to the program's end.
  if (termination::requested()) return {quit_event()};
  return events;
}

void use_game_controllers(GameControllers* controllers) { runner_state().controllers = controllers; }

void present(Canvas& canvas) {
  RunnerState& s = runner_state();
  if (s.hook) s.hook(canvas, s.presented);
  if (canvas.renderer() != nullptr) SDL_RenderPresent(canvas.renderer());
  canvas.end_frame();
  ++s.presented;
  if (s.cap) wait_for_frame_slot();
}

void set_frame_cap(bool enabled) {
  runner_state().cap = enabled;
  runner_state().next_frame_ms = -1.0;
}

bool frame_cap_enabled() { return runner_state().cap; }

std::uint64_t frames_presented() { return runner_state().presented; }

ScriptedInput& ScriptedInput::at(std::uint64_t frame, const SDL_Event& event) {
  entries_.push_back({frame, event});
  return *this;
}

ScriptedInput& ScriptedInput::key(std::uint64_t frame, SDL_Keycode key, Uint16 mod) {
  at(frame, key_event(SDL_KEYDOWN, key, mod));
  return at(frame, key_event(SDL_KEYUP, key, mod));
}

ScriptedInput& ScriptedInput::text(std::uint64_t frame, const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  const std::size_t n = std::min(utf8.size(), sizeof(e.text.text) - 1);
  std::memcpy(e.text.text, utf8.data(), n);
  e.text.text[n] = '\0';
  return at(frame, e);
}

ScriptedInput& ScriptedInput::click(std::uint64_t frame, int x, int y) {
  mouse_move(frame, x, y);
  at(frame, button_event(SDL_MOUSEBUTTONDOWN, x, y));
  return at(frame, button_event(SDL_MOUSEBUTTONUP, x, y));
}

ScriptedInput& ScriptedInput::mouse_move(std::uint64_t frame, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return at(frame, e);
}

ScriptedInput& ScriptedInput::quit(std::uint64_t frame) {
  // As the close button sends it: the window's close, then the quit.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  at(frame, close);
  SDL_Event e{};
  e.type = SDL_QUIT;
  return at(frame, e);
}

void set_scripted_input(ScriptedInput script) {
  RunnerState& s = runner_state();
  s.script = std::move(script);
  s.script_active = true;
  s.script_frame = 0;
}

void clear_scripted_input() {
  RunnerState& s = runner_state();
  s.script = ScriptedInput{};
  s.script_active = false;
  s.script_frame = 0;
}

std::uint64_t scripted_frame() { return runner_state().script_frame; }

void set_frame_hook(std::function<void(Canvas&, std::uint64_t)> hook) { runner_state().hook = std::move(hook); }

}  // namespace wt::frames
