// Two game processes battle on loopback, each with its own SQLite file: the guest
// finds the room by LAN discovery, then by the host's address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/battle_pair.h"

using namespace wt;
using namespace wt::test;

TEST(BattleEndToEnd, JoinByDiscoveryAndByAddressOnTwoSqliteFiles) {
  for (const char* join : {"discovery", "address"}) {
    SCOPED_TRACE(join);
    TempDir dir;
    // An empty DB_HOST skips the shared server: each side keeps its own file.
    const BattlePair pair = play_battles(dir, join, {"DB_HOST=", "DB_PORT=1"});
    expect_three_battles(pair);
    // Each side records the battles it saw decided: the host all three, the guest
    // the two it lost (it left the third before it was decided).
    EXPECT_EQ(sqlite_match_rows(pair.host.folder + "/wimzel_towers.db"), 3);
    // (A third when the guest saw the third battle decided before it left.)
    const int guest_rows = sqlite_match_rows(pair.guest.folder + "/wimzel_towers.db");
    const bool third_seen = lines_starting(pair.guest.output, "RESULT 3").size() >= 1;
    EXPECT_TRUE(guest_rows == 2 || (third_seen && guest_rows == 3)) << guest_rows;
  }
}

namespace {

// Two battles against "Computer (Leicht)", each decided on its banner and back
// to the waiting room; after the second, "Abbrechen" there leads back to the
// lobby's computer tab, which is left. Nothing recorded.
void expect_two_computer_battles(const BattleSide& side) {
  ASSERT_TRUE(side.finished) << side.output;
  const std::vector<std::string> opponents = lines_starting(side.output, "OPPONENT");
  ASSERT_FALSE(opponents.empty()) << side.output;
  for (const std::string& line : opponents) EXPECT_EQ(line, "OPPONENT Computer (Leicht)");
  const std::vector<std::string> results = lines_starting(side.output, "RESULT");
  ASSERT_EQ(results.size(), 2u) << side.output;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::string round = "RESULT " + std::to_string(i + 1) + " ";
    EXPECT_TRUE(results[i] == round + "won" || results[i] == round + "lost") << results[i];
  }
  EXPECT_EQ(lines_starting(side.output, "LOBBY"), std::vector<std::string>{"LOBBY computer tab after round 2"});
  EXPECT_EQ(lines_starting(side.output, "DONE").size(), 1u);
  EXPECT_EQ(sqlite_match_rows(side.folder + "/wimzel_towers.db"), 0);
}

}  // namespace

// Against the computer from the lobby's computer tab ("Leicht", a race to 1
// block): two battles through the real lobby, waiting room and battle screens,
// each to its banner and back to the waiting room, and nothing recorded.
TEST(BattleEndToEnd, AgainstTheComputerFromTheLobbyIsPlayedAndNotRecorded) {
  TempDir dir;
  expect_two_computer_battles(play_against_computer(dir, {"DB_HOST=", "DB_PORT=1"}));
}

// The same with nothing but a gamepad, plugged in after start-up (SDL's virtual
// joystick): the focus moves through the lobby and the waiting room by D-pad,
// A presses, the battle is steered, turned and dropped by pad, A goes back from
// each banner, left and A cancel the last waiting room and B leaves the lobby.
TEST(BattleEndToEnd, AgainstTheComputerWithOnlyAGamepad) {
  TempDir dir;
  expect_two_computer_battles(play_against_computer(dir, {"DB_HOST=", "DB_PORT=1"}, 2, /*by_gamepad=*/true));
}

// Two on one machine from the lobby's "Zu zweit" tab, through the real lobby and
// battle screens: the left player's keyboard drops in the first race (the right
// player's pad only steers and turns) and the left tower wins; the right
// player's pad drops in the second (the keyboard only steers and turns) and the
// right tower wins. "Zurück zur Lobby" (Space) leads to the tab for the
// rematch, the pad's B from the last banner to the main menu. Nothing recorded.
TEST(BattleEndToEnd, TwoOnOneMachineKeyboardAgainstGamepadWithARematch) {
  TempDir dir;
  const BattleSide side = play_couch(dir, {"DB_HOST=", "DB_PORT=1"});
  ASSERT_TRUE(side.finished) << side.output;
  EXPECT_EQ(lines_starting(side.output, "RESULT"), (std::vector<std::string>{"RESULT 1 left", "RESULT 2 right"}));
  EXPECT_EQ(lines_starting(side.output, "LOBBY"), std::vector<std::string>{"LOBBY couch tab after round 1"});
  EXPECT_EQ(lines_starting(side.output, "DONE").size(), 1u);
  EXPECT_EQ(sqlite_match_rows(side.folder + "/wimzel_towers.db"), 0);
}

// The Windows build under Wine hosts, this build joins by address: both play a
// race to its end and see the same winner, then the guest leaves the second
// battle. Runs when WT_WINDOWS_BATTLE_DRIVER names the Windows battle driver
// (the Windows step of CI sets it after building that driver).
TEST(CrossPlatformBattle, WindowsHostsUnderWineAndLinuxJoinsByAddress) {
  const char* windows_driver = std::getenv("WT_WINDOWS_BATTLE_DRIVER");
  if (windows_driver == nullptr || *windows_driver == '\0') GTEST_SKIP() << "keine Windows-Fassung angegeben";
  TempDir dir;
  const DriverProgram windows{{std::string(WT_TEST_SOURCE_ROOT) + "/tools/wine-run.sh"}, windows_driver};
  const BattlePair pair = play_battles(dir, "address", {"DB_HOST=", "DB_PORT=1"}, 2, windows);
  ASSERT_TRUE(pair.host.finished) << pair.host.output;
  ASSERT_TRUE(pair.guest.finished) << pair.guest.output;
  const auto host = lines_starting(pair.host.output, "RESULT");
  const auto guest = lines_starting(pair.guest.output, "RESULT");
  ASSERT_FALSE(host.empty());
  ASSERT_FALSE(guest.empty());
  EXPECT_EQ(host.front(), "RESULT 1 won");
  EXPECT_EQ(guest.front(), "RESULT 1 lost");
  EXPECT_EQ(lines_starting(pair.host.output, "DONE").size(), 1u);
  EXPECT_EQ(lines_starting(pair.guest.output, "DONE").size(), 1u);
}
