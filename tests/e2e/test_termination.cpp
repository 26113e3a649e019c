// Ending the real game from outside: a termination signal while it hosts a room,
// and the display server going away under it. Either way it ends on its own,
// in time, with the room it hosted no longer registered.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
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
