/*
 * Sets up a hidden SDL window for tests and puts the global frame and clock settings back after
 * scripted runs.
 */
#include "support/sdl_window.h"

#include "core/clock.h"
#include "render/frame_runner.h"

namespace wt::test {

TestWindow::TestWindow(int w, int h) {
  // Any failed step returns before canvas_ is made.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return;
  window_.reset(SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN));
  if (!window_) return;
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) return;
  canvas_ = std::make_unique<Canvas>(renderer_.get());
  drain_events();
}

TestWindow::~TestWindow() {
  // Torn down in reverse: the canvas was made from the renderer, the renderer from the window, and
  // SDL_Quit must come last.
  canvas_.reset();
  renderer_.reset();
  window_.reset();
  SDL_Quit();
}

ScriptedFrames::ScriptedFrames() { frames::set_frame_cap(false); }

ScriptedFrames::~ScriptedFrames() {
  frames::clear_scripted_input();
  frames::set_frame_hook({});
  frames::set_frame_cap(true);
  clock::set_ticks_ms(std::nullopt);
}

int drain_events() {
  int n = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) ++n;
  return n;
}

}  // namespace wt::test
