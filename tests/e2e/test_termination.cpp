// Ending the real game from outside: a termination signal while it hosts a room,
// and the display server going away under it. Either way it ends on its own,
// in time, with the room it hosted no longer registered.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <SDL.h>
#include <unistd.h>

#include "child_process.h"
#include "display/display_loss.h"
#include "install_support.h"
#include "screens_runner.h"
#include "support/temp_dir.h"

using namespace wt;
using namespace wt::test;
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds ROOM_OPENS{90};  // registration and sign-in, on a busy machine
constexpr std::chrono::seconds GAME_ENDS{20};

std::string rooms_in(const std::string& database) {
  if (!fs::exists(database)) return "";
  return sqlite(database, "SELECT COUNT(*) FROM wt_active_rooms;");
}

// The game as a host in its waiting room: started from a copy of wt-screens in
// `dir`, true once its room is in the registry.
bool host_a_room(ChildProcess& game, const TempDir& dir) {
  const std::string database = dir.file("wimzel_towers.db");
  return eventually([&] { return rooms_in(database) == "1\n" || game.wait(std::chrono::milliseconds(0)).has_value(); },
                    ROOM_OPENS) &&
         rooms_in(database) == "1\n";
}

std::string describe(const std::optional<ChildProcess::End>& end) {
  if (!end) return "still running";
  return end->exited ? "exit " + std::to_string(end->code) : "signal " + std::to_string(end->code);
}

// A private Xvfb; it picks a free display number and writes it to its output.
ChildProcess start_xvfb(const TempDir& dir) {
  return ChildProcess({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x860x24", "-nolisten", "tcp"}, {},
                      dir.file("xvfb.txt"));
}

// ":N" once the Xvfb of start_xvfb has said N; "" when it did not in time. Its
// warnings share the file and may come first: the number is the line of digits.
std::string xvfb_display(const TempDir& dir) {
  std::string number;
  const bool said = eventually(
      [&] {
        std::ifstream in(dir.file("xvfb.txt"));
        for (std::string line; std::getline(in, line);) {
          if (!line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            number = line;
            return true;
          }
        }
        return false;
      },
      std::chrono::seconds(20));
  return said ? ":" + number : "";
}

// A display just opened can refuse its first clients on a busy machine: true
// once it takes one.
bool display_takes_clients(const std::string& display) {
  return eventually(
      [&] {
        return run_with_env({"DISPLAY=" + display}, {"xdotool", "getdisplaygeometry"}, std::chrono::seconds(5)).ok();
      },
      std::chrono::seconds(30));
}

}  // namespace

// SIGTERM (a logout, a shutdown) and SIGINT (Ctrl+C) while hosting a room end the
// game from its waiting room in one go: status 0, the room unregistered, the
// server stopped. A window close there would only step back one screen.
TEST(Termination, SignalWhileHostingEndsTheGameAndUnregistersTheRoom) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    TempDir dir;
    ChildProcess game({screens_copy_in(dir), "host"}, {"DB_HOST=", "HOME=" + dir.file("home")}, dir.file("out.txt"));
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(host_a_room(game, dir)) << read_file(dir.file("out.txt"));

    game.signal(sig);
    const auto end = game.wait(GAME_ENDS);
    ASSERT_TRUE(end && end->exited && end->code == 0) << describe(end) << "\n" << read_file(dir.file("out.txt"));
    EXPECT_EQ(rooms_in(dir.file("wimzel_towers.db")), "0\n");
  }
}

// The display server going away under the game (a logout; here a private Xvfb
// killed or shut down): the game ends within seconds instead of spinning in its
// window's teardown, and a room it hosted is unregistered on the way out.
TEST(Termination, LostDisplayEndsTheGameWithinSeconds) {
  if (!program_on_path("Xvfb") || !program_on_path("xdotool")) GTEST_SKIP() << "Xvfb oder xdotool fehlt";
  struct Case {
    const char* what;
    int server_signal;
    bool hosting;  // wt-screens hosting a room, else the game's sign-in dialog
  };
  for (const Case& c : {Case{"killed while hosting", SIGKILL, true}, Case{"shut down at sign-in", SIGTERM, false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ChildProcess xvfb = start_xvfb(dir);
    ASSERT_TRUE(xvfb.started());
    const std::string display = xvfb_display(dir);
    ASSERT_FALSE(display.empty());
    ASSERT_TRUE(display_takes_clients(display)) << read_file(dir.file("xvfb.txt"));

    const std::vector<std::string> env{"DISPLAY=" + display, "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", "DB_HOST=",
                                       "HOME=" + dir.file("home")};
    std::vector<std::string> argv;
    if (c.hosting) {
      argv = {screens_copy_in(dir), "host"};
    } else {
      fs::copy_file(WT_GAME_BINARY, dir.file("wimzel-towers"));
      argv = {dir.file("wimzel-towers")};
    }
    // A display under load may still refuse a client now and then; the game then
    // says so and ends at once (status 1), and is started again (three tries).
    std::unique_ptr<ChildProcess> started;
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
      started = std::make_unique<ChildProcess>(argv, env, dir.file("out.txt"));
      ASSERT_TRUE(started->started());
      shown = eventually(
          [&] {
            return run_with_env({"DISPLAY=" + display}, {"xdotool", "search", "--name", "Wimzel Towers"},
                                std::chrono::seconds(5))
                       .ok() ||
                   started->wait(std::chrono::milliseconds(0)).has_value();
          },
          std::chrono::seconds(60)) &&
              !started->wait(std::chrono::milliseconds(0)).has_value();
    }
    ASSERT_TRUE(shown) << read_file(dir.file("out.txt"));
    ChildProcess& game = *started;
    if (c.hosting) {
      ASSERT_TRUE(host_a_room(game, dir)) << read_file(dir.file("out.txt"));
    }

    xvfb.signal(c.server_signal);
    ASSERT_TRUE(xvfb.wait(std::chrono::seconds(10)));
    const auto end = game.wait(GAME_ENDS);
    ASSERT_TRUE(end && end->exited) << describe(end) << "\n" << read_file(dir.file("out.txt"));
    if (c.hosting) {
      EXPECT_EQ(rooms_in(dir.file("wimzel_towers.db")), "0\n");
    }
  }
}

// The watch on its own: a game stuck away from Xlib when the display server goes
// (here: asleep, making no call at all) still ends within seconds, from the
// watch's thread, with the lost display's status.
TEST(Termination, TheDisplayWatchEndsAGameStuckOutsideXlib) {
  if (!program_on_path("Xvfb")) GTEST_SKIP() << "Xvfb fehlt";
  TempDir dir;
  ChildProcess xvfb = start_xvfb(dir);
  ASSERT_TRUE(xvfb.started());
  const std::string display = xvfb_display(dir);
  ASSERT_FALSE(display.empty());
  const pid_t server = xvfb.pid();
  EXPECT_EXIT(
      {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // A display just opened can refuse its first clients on a busy machine.
        bool opened = false;
        for (int attempt = 0; attempt < 50 && !opened; ++attempt) {
          opened = SDL_Init(SDL_INIT_VIDEO) == 0;
          if (!opened) ::usleep(200 * 1000);
        }
        if (!opened) {
          std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
          std::_Exit(3);
        }
        const DisplayWatch watch;
        if (!watch.watching()) std::_Exit(4);
        ::kill(server, SIGKILL);
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(DISPLAY_LOST_EXIT_STATUS), "");
}

// No display at all (a game started from a text console or over ssh): SDL would
// fall back to a window nobody sees; the game says why it cannot start and ends.
TEST(Termination, NoDisplayEndsTheGameWithAMessage) {
  TempDir dir;
  fs::copy_file(WT_GAME_BINARY, dir.file("wimzel-towers"));
  ChildProcess game({dir.file("wimzel-towers")},
                    {"DISPLAY=:4711", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", "DB_HOST=",
                     "HOME=" + dir.file("home")},
                    dir.file("out.txt"));
  ASSERT_TRUE(game.started());
  const auto end = game.wait(GAME_ENDS);
  ASSERT_TRUE(end && end->exited && end->code == 1) << describe(end) << "\n" << read_file(dir.file("out.txt"));
  EXPECT_NE(read_file(dir.file("out.txt")).find("Kein Bildschirm gefunden"), std::string::npos);
}
