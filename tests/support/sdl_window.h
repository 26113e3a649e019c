// A headless SDL window with its renderer and canvas for tests (dummy video
// driver under CTest: the software renderer), SDL initialised for its lifetime.
#pragma once

#include <gtest/gtest.h>

#include "render/canvas.h"

namespace wt::test {

class TestWindow {
 public:
  explicit TestWindow(int w = 1280, int h = 860);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  bool ok() const { return canvas_ != nullptr; }
  SDL_Window* window() const { return window_.get(); }
  Canvas& canvas() { return *canvas_; }

 private:
  WindowPtr window_;
  RendererPtr renderer_;
  std::unique_ptr<Canvas> canvas_;
};

// A test fixture with a window of W x H pixels; fails the test when SDL has none.
template <int W, int H>
class WindowTest : public ::testing::Test {
 protected:
  TestWindow win{W, H};
  void SetUp() override { ASSERT_TRUE(win.ok()) << SDL_GetError(); }
};

// Frames at full speed for one test: the frame cap is off while it lives; at
// its end no script or frame hook is left behind, the cap is back and the game
// clock is the real one again.
class ScriptedFrames {
 public:
  ScriptedFrames();
  ~ScriptedFrames();
  ScriptedFrames(const ScriptedFrames&) = delete;
  ScriptedFrames& operator=(const ScriptedFrames&) = delete;
};

// Drains SDL's queue (the start-up burst of window events) and returns the count.
int drain_events();

}  // namespace wt::test
