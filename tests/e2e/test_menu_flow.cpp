#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json_file.h"
#include "core/process.h"
#include "screens_runner.h"
#include "support/temp_dir.h"

using namespace wt;
using wt::test::run_screens_in;
using wt::test::sqlite;

TEST(MenuFlow, NewPlayerRegistersPlaysSoloSeesTheLeaderboardAndQuits) {
  test::TempDir dir;
  const ProcessResult r = run_screens_in(dir, "flow");
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.output;

  // The session remembers the name, and nothing else.
  const auto session = read_json_object(dir.file("session.json"));
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(*session, nlohmann::json({{"username", "Tester"}}));

  // One account row; leaving solo mid-game saved no score.
  const std::string db = dir.file("wimzel_towers.db");
  EXPECT_EQ(sqlite(db, "SELECT username FROM wt_accounts;"), "Tester\n");
  EXPECT_EQ(sqlite(db, "SELECT password_hash LIKE 'pbkdf2:sha256:100000$%' FROM wt_accounts;"), "1\n");
  EXPECT_EQ(sqlite(db, "SELECT COUNT(*) FROM wt_highscores;"), "0\n");
}

// From start-up to a finished battle without a mouse: the sign-in by keyboard
// alone, then a virtual gamepad through the main menu, the lobby's computer tab,
// the waiting room, the battle to its banner, back to the main menu and out with
// "Spiel Beenden" (the game has to end by itself; the script never closes it).
TEST(MenuFlow, FromStartUpToAFinishedBattleWithoutAMouse) {
  test::TempDir dir;
  const ProcessResult r = run_screens_in(dir, "gamepad");
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string db = dir.file("wimzel_towers.db");
  EXPECT_EQ(sqlite(db, "SELECT username FROM wt_accounts;"), "Pad\n");
  EXPECT_EQ(sqlite(db, "SELECT COUNT(*) FROM wt_matches;"), "0\n");  // battles against the computer count nowhere
}
