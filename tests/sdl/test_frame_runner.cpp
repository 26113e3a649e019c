#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>

#include "core/termination.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "support/sdl_window.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

std::vector<SDL_Keycode> key_downs(const std::vector<SDL_Event>& events) {
  std::vector<SDL_Keycode> keys;
  for (const SDL_Event& e : events) {
    if (e.type == SDL_KEYDOWN) keys.push_back(e.key.keysym.sym);
  }
  return keys;
}

class FrameRunnerTest : public ::testing::Test {
 protected:
  test::TestWindow win{320, 200};
  void SetUp() override {
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    frames::set_frame_cap(false);
  }
  void TearDown() override {
    frames::clear_scripted_input();
    frames::remove_fullscreen_filter();
    frames::set_frame_hook(nullptr);
    termination::reset();
  }
};

std::vector<Uint32> types(const std::vector<SDL_Event>& events) {
  std::vector<Uint32> out;
  for (const SDL_Event& e : events) {
    if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN) out.push_back(e.type);
  }
  return out;
}

}  // namespace

// The window's close button sends a window close, then the quit: the screen
// that sees it steps back, and nothing more. A quit on its own is the system
// asking the program to end (the session ending, SDL's own signal handling), as
// is a termination signal: from then on every poll gives one quit and nothing
// else, so each screen steps back until the program has ended.
TEST_F(FrameRunnerTest, AQuitWithoutWindowCloseAsksTheWholeProgramToEnd) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  frames::set_scripted_input(frames::ScriptedInput().quit(0).at(1, key));
  EXPECT_EQ(types(frames::poll_events()), std::vector<Uint32>{SDL_QUIT});
  EXPECT_FALSE(termination::requested());
  EXPECT_EQ(types(frames::poll_events()), std::vector<Uint32>{SDL_KEYDOWN});

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  frames::set_scripted_input(frames::ScriptedInput().at(0, quit).at(1, key));
  EXPECT_EQ(types(frames::poll_events()), std::vector<Uint32>{SDL_QUIT});
  EXPECT_TRUE(termination::requested());
  for (int i = 0; i < 3; ++i) {
    const std::vector<SDL_Event> events = frames::poll_events();
    ASSERT_EQ(events.size(), 1u) << "input no longer counts";
    EXPECT_EQ(events[0].type, static_cast<Uint32>(SDL_QUIT));
  }
}

#ifndef _WIN32
// SIGTERM and SIGINT only set the request, once; the next one is the system's
// again (a hanging program can still be stopped).
TEST_F(FrameRunnerTest, TerminationSignalsRequestTheEndOnce) {
  for (const int sig : {SIGTERM, SIGINT}) {
    termination::reset();
    termination::install_signal_handlers();
    ASSERT_EQ(raise(sig), 0);
    EXPECT_TRUE(termination::requested());
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    const std::vector<SDL_Event> events = frames::poll_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, static_cast<Uint32>(SDL_QUIT));
  }
  termination::remove_signal_handlers();
}
#endif

TEST_F(FrameRunnerTest, FullscreenKeysSwitchAndAreHandedOnUnchanged) {
  int toggles = 0;
  frames::install_fullscreen_filter([&] { ++toggles; });
  frames::set_scripted_input(frames::ScriptedInput{}
                                 .key(0, SDLK_F11, KMOD_LCTRL)
                                 .key(0, SDLK_RETURN, KMOD_LALT)
                                 .key(1, SDLK_RETURN)
                                 .key(1, SDLK_KP_ENTER, KMOD_RALT)
                                 .key(2, SDLK_KP_ENTER)
                                 .key(2, SDLK_a, KMOD_LALT));
  EXPECT_EQ(key_downs(frames::poll_events()), (std::vector<SDL_Keycode>{SDLK_F11, SDLK_RETURN}));
  EXPECT_EQ(toggles, 2);
  EXPECT_EQ(key_downs(frames::poll_events()), (std::vector<SDL_Keycode>{SDLK_RETURN, SDLK_KP_ENTER}));
  EXPECT_EQ(toggles, 3);
  EXPECT_EQ(key_downs(frames::poll_events()), (std::vector<SDL_Keycode>{SDLK_KP_ENTER, SDLK_a}));
  EXPECT_EQ(toggles, 3);
  EXPECT_TRUE(frames::poll_events().empty());
}

// Holding the key: one press, then the system's repeats, then the release.
TEST_F(FrameRunnerTest, HeldFullscreenKeysSwitchOnlyOnTheFirstPress) {
  int toggles = 0;
  frames::install_fullscreen_filter([&] { ++toggles; });
  const auto press = [](SDL_Keycode key, Uint16 mod, Uint8 repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
  };
  SDL_Event release = press(SDLK_F11, KMOD_NONE, 0);
  release.type = SDL_KEYUP;
  release.key.state = SDL_RELEASED;
  frames::ScriptedInput script;
  script.at(0, press(SDLK_F11, KMOD_NONE, 0));
  for (std::uint64_t frame = 1; frame <= 4; ++frame) script.at(frame, press(SDLK_F11, KMOD_NONE, 1));
  script.at(5, release);
  script.at(6, press(SDLK_RETURN, KMOD_LALT, 0));
  script.at(7, press(SDLK_RETURN, KMOD_LALT, 1));
  frames::set_scripted_input(std::move(script));
  const int expected[] = {1, 1, 1, 1, 1, 1, 2, 2};
  for (std::size_t frame = 0; frame < std::size(expected); ++frame) {
    const std::vector<SDL_Event> events = frames::poll_events();
    EXPECT_EQ(toggles, expected[frame]) << "frame " << frame;
    EXPECT_FALSE(events.empty()) << "events are handed on, frame " << frame;
  }
}

TEST_F(FrameRunnerTest, F11TogglesTheRealWindowAndKeepsItsTitle) {
  test::TempDir dir;
  DisplayManager dm(dir.file("display_settings.json"), "", [](const char*) { return std::nullopt; });
  // The manager's own window replaces the test window for this test.
  ASSERT_NE(dm.init_display(), nullptr) << SDL_GetError();
  frames::install_fullscreen_filter([&] { dm.toggle_fullscreen(); });
  frames::set_scripted_input(frames::ScriptedInput{}.key(0, SDLK_F11).key(2, SDLK_RETURN, KMOD_RALT));
  Canvas canvas(dm.renderer());
  for (int frame = 0; frame < 3; ++frame) {
    (void)frames::poll_events();
    EXPECT_EQ(dm.is_fullscreen, frame < 2) << frame;
    canvas.clear(Color(1, 2, 3));
    frames::present(canvas);
  }
  EXPECT_EQ(SDL_GetWindowTitle(dm.window()), std::string("Wimzel Towers - Das bunte Physik-Tower Battle!"));
  EXPECT_FALSE(read_display_settings(dir.file("display_settings.json"), "").is_fullscreen);
  dm.close_display();
}

TEST_F(FrameRunnerTest, FrameHookSeesEveryFrameBeforeItIsShown) {
  std::vector<std::uint64_t> seen;
  Color centre;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t frame) {
    seen.push_back(frame);
    centre = c.read_pixel(160, 100);
  });
  const std::uint64_t first = frames::frames_presented();
  for (int i = 0; i < 3; ++i) {
    win.canvas().clear(Color(10, 200, 30));
    frames::present(win.canvas());
  }
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{first, first + 1, first + 2}));
  EXPECT_EQ(centre, Color(10, 200, 30));
}

// A size the player dragged and the window's place come back at the next start; a
// file from before (no window members) opens at the preset's size, centred; a
// preset forgets the dragged size.
TEST_F(FrameRunnerTest, DraggedWindowSizeAndPlaceSurviveARestart) {
  test::TempDir dir;
  const std::string file = dir.file("display_settings.json");
  auto no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  {
    std::ofstream(file) << R"({"scale_mode": "1024", "is_fullscreen": false, "ui_scale_preset": "auto"})";
    DisplayManager old_file(file, "", no_env);
    ASSERT_NE(old_file.init_display(), nullptr) << SDL_GetError();
    EXPECT_EQ(old_file.window_size(), target_window_size("1024", {old_file.desktop_width, old_file.desktop_height}));
    EXPECT_FALSE(old_file.remembered_window_size.has_value());
    old_file.handle_resize(900, 650);  // the player drags the window
    SDL_SetWindowPosition(old_file.window(), 50, 60);
    old_file.close_display();
  }
  const DisplaySettings written = read_display_settings(file, "");
  EXPECT_EQ(written.scale_mode, "1024");
  EXPECT_EQ(written.window_size, (WindowSize{900, 650}));
  EXPECT_EQ(written.window_position, (WindowPosition{50, 60}));

  DisplayManager restarted(file, "", no_env);
  ASSERT_NE(restarted.init_display(), nullptr) << SDL_GetError();
  EXPECT_EQ(restarted.window_size(), (WindowSize{900, 650}));
  int x = 0, y = 0;
  SDL_GetWindowPosition(restarted.window(), &x, &y);
  EXPECT_EQ((WindowPosition{x, y}), (WindowPosition{50, 60}));
  // Leaving fullscreen later returns to the dragged size as well.
  EXPECT_EQ(restarted.saved_window_size, (WindowSize{900, 650}));

  restarted.set_scale_mode("1024");
  EXPECT_FALSE(read_display_settings(file, "").window_size.has_value());
  restarted.close_display();
}
