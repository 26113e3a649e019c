/*
 * Checks leaderboard, account statistics, match records and the room registry on both backends.
 * Tests write through db() and read back through the API or raw SQL, which shows the trimmed,
 * clamped and defaulted values as stored. Time comes from a fixed wall clock in a fixed zone, so
 * time stamps can be compared as text. The backends keep a player's best by different rules, and
 * that difference is tested on purpose.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/env.h"
#include "core/clock.h"
#include "db_support.h"

using namespace wt;
using wt::test::BackendTest;

namespace wt {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoomRecord. It makes a failed room comparison print its fields instead of raw bytes.
void PrintTo(const RoomRecord& r, std::ostream* os) {
  *os << r.host_ip << ":" << r.port << " '" << r.server_name << "' " << r.mode << " " << r.target_height << " "
      << r.drop_seconds;
}
}  // namespace wt

namespace {

// Adds a predictable clock to the backend fixture, plus raw readers that return an empty row when
// the name has no entry.
class Scores : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // Time stamps are local time; a fixed zone makes them predictable.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    // The wall clock is shared by the whole process, so a time set in one test must be cleared
    // before the next.
    clock::set_wall_seconds(std::nullopt);
    BackendTest::TearDown();
  }
  // Statistics of an account: games_played, wins, best_height, total_score.
  SqlRow stats(const std::string& name) {
    const SqlResult r =
        sql("SELECT games_played, wins, best_height, total_score FROM wt_accounts WHERE username = ?", {name});
    return r.rows.empty() ? SqlRow{} : r.rows.front();
  }
  // Looks up the name as stored, after trimming and cutting: an empty name has to be asked for as
  // "Gast".
  SqlRow leaderboard_row(const std::string& name) {
    const SqlResult r = sql(
        "SELECT mode, height_blocks, blocks_placed, score FROM wt_highscores WHERE player_name = ?", {name});
    return r.rows.empty() ? SqlRow{} : r.rows.front();
  }
};

// 2024-03-09 17:05:42; adding 3600 seconds gives the 18:05 expected further down.
constexpr double MAR_9_2024_17_05_42 = 1710003942.0;  // UTC

}  // namespace

// The second game scores higher (5000 against 900) on a lower tower (11.5 against 12.0), which is
// where the two rules part. Saving succeeds on SQLite too, although the row stays as it was.
TEST_P(Scores, KeepBestRuleOfEachBackend) {
  clock::set_wall_seconds(MAR_9_2024_17_05_42);
  ASSERT_TRUE(db().save_highscore("Anna", 900, 12.0, 20));
  clock::set_wall_seconds(MAR_9_2024_17_05_42 + 3600);
  ASSERT_TRUE(db().save_highscore("Anna", 5000, 11.5, 18));
  const auto top = db().get_top_highscores();
  ASSERT_EQ(top.size(), 1u);
  const HighscoreEntry& e = top[0];
  if (is_mysql()) {
    // Each number keeps its own best; the time is that of the latest game.
    EXPECT_DOUBLE_EQ(e.height_blocks, 12.0);
    EXPECT_EQ(e.score, 5000);
    EXPECT_EQ(e.blocks_placed, 20);
    EXPECT_EQ(e.created_at, "2024-03-09 18:05");
  } else {
    // One whole game: a lower tower never replaces the row, whatever its score.
    EXPECT_DOUBLE_EQ(e.height_blocks, 12.0);
    EXPECT_EQ(e.score, 900);
    EXPECT_EQ(e.blocks_placed, 20);
    EXPECT_EQ(e.created_at, "2024-03-09 17:05");
    // The clock still stands one hour on, so the replaced row carries 18:05. The reference e keeps
    // pointing into the earlier result and does not see this change.
    ASSERT_TRUE(db().save_highscore("Anna", 950, 12.0, 25));  // equal height, better score: replaces
    EXPECT_EQ(db().get_top_highscores()[0].score, 950);
    EXPECT_EQ(db().get_top_highscores()[0].blocks_placed, 25);
    EXPECT_EQ(db().get_top_highscores()[0].created_at, "2024-03-09 18:05");
  }
  EXPECT_EQ(e.mode, "Solo");
  EXPECT_EQ(e.player_name, "Anna");
}

// A mode other than solo is refused here and must touch neither the leaderboard nor the
// statistics.
TEST_P(Scores, SoloResultNamesNumbersAndStatistics) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  EXPECT_FALSE(db().save_highscore("Anna", 100, 5.0, 4, "Multiplayer"));
  EXPECT_EQ(count("SELECT player_name FROM wt_highscores"), 0u);
  EXPECT_EQ(stats("Anna")[0].as_int(), 0);

  ASSERT_TRUE(db().save_highscore(" Anna ", 300, 4.25, 9));
  ASSERT_TRUE(db().save_highscore("Anna", 200, 6.5, 3));
  const SqlRow s = stats("Anna");
  // Both solo games count, the trimmed name reaches the same account, and the scores add up to 300
  // + 200 = 500. Wins stay at 0 because a solo game has no opponent.
  EXPECT_EQ(s[0].as_int(), 2);  // games
  EXPECT_EQ(s[1].as_int(), 0);  // wins
  EXPECT_DOUBLE_EQ(s[2].as_real(), 6.5);
  EXPECT_EQ(s[3].as_int(), 500);

  // An empty name becomes "Gast" and negative numbers are raised to 0. No account is needed for a
  // leaderboard row.
  ASSERT_TRUE(db().save_highscore("", -5, -1.0, -3));
  const SqlRow guest = leaderboard_row("Gast");
  ASSERT_EQ(guest.size(), 4u);
  EXPECT_DOUBLE_EQ(guest[1].as_real(), 0.0);
  EXPECT_EQ(guest[2].as_int(), 0);
  EXPECT_EQ(guest[3].as_int(), 0);

  ASSERT_TRUE(db().save_highscore(std::string(40, 'x'), 1, 1.0, 1));
  EXPECT_EQ(leaderboard_row(std::string(32, 'x')).size(), 4u);
  // The lookup cuts the name to 32 characters just as saving does, so the long form still finds
  // its row.
  EXPECT_EQ(db().get_player_highscore(std::string(40, 'x')).score, 1);
}

// 101 players are one more than the largest list, so the cap of 100 becomes visible. Heights run
// from 0 to 9 and scores from 0 to 6, which gives many ties in height.
TEST_P(Scores, LeaderboardOrderAndLimits) {
  clock::set_wall_seconds(MAR_9_2024_17_05_42);
  for (int i = 0; i < 101; ++i) {
    ASSERT_TRUE(db().save_highscore("P" + std::to_string(i), i % 7, static_cast<double>(i % 10), 1));
  }
  const auto top = db().get_top_highscores();
  // Ten players (P9, P19 up to P99) reach height 9, so the default list consists of ties and its
  // order rests on the score.
  ASSERT_EQ(top.size(), 10u);
  for (std::size_t i = 1; i < top.size(); ++i) {
    const bool ordered = top[i - 1].height_blocks > top[i].height_blocks ||
                         (top[i - 1].height_blocks == top[i].height_blocks && top[i - 1].score >= top[i].score);
    EXPECT_TRUE(ordered) << i;
  }
  EXPECT_DOUBLE_EQ(top[0].height_blocks, 9.0);
  EXPECT_EQ(top[0].created_at, "2024-03-09 17:05");
  // Limits are clamped to the range 1 to 100: 0 and -3 give one row, 500 gives a hundred.
  EXPECT_EQ(db().get_top_highscores(0).size(), 1u);
  EXPECT_EQ(db().get_top_highscores(-3).size(), 1u);
  EXPECT_EQ(db().get_top_highscores(500).size(), 100u);
}

// An unknown name gives zeros, not an error. Blank names lead to the guest row both when saving
// and when looking up.
TEST_P(Scores, PlayersBest) {
  EXPECT_EQ(db().get_player_highscore("Niemand").score, 0);
  EXPECT_DOUBLE_EQ(db().get_player_highscore("Niemand").height_blocks, 0.0);
  ASSERT_TRUE(db().save_highscore("", 70, 2.5, 3));
  const PlayerHighscore guest = db().get_player_highscore("  ");
  EXPECT_EQ(guest.score, 70);
  EXPECT_DOUBLE_EQ(guest.height_blocks, 2.5);
}

TEST_P(Scores, MatchRecordAndStatistics) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  ASSERT_TRUE(db().register_account("Berta", "geheim").ok);
  ASSERT_TRUE(db().record_multiplayer_match("Anna", "Berta", "Anna", 7.456, 3.2));
  SqlRow a = stats("Anna"), b = stats("Berta");
  EXPECT_EQ(a[0].as_int(), 1);
  EXPECT_EQ(a[1].as_int(), 1);
  // A battle adds its height times 100, cut to a whole number: 7.456 gives 745 and 3.2 gives 320.
  EXPECT_EQ(a[3].as_int(), 745);
  EXPECT_NEAR(a[2].as_real(), 7.456, 1e-6);
  EXPECT_EQ(b[0].as_int(), 1);
  EXPECT_EQ(b[1].as_int(), 0);
  EXPECT_EQ(b[3].as_int(), 320);

  // An empty winner is stored as "Unentschieden" and gives nobody a win. The height of -2.0 is
  // raised to 0, so Anna's total stays at 745 while her game count rises to 2.
  ASSERT_TRUE(db().record_multiplayer_match("Anna", "Berta", "", -2.0, 1.0));  // a draw
  a = stats("Anna");
  b = stats("Berta");
  EXPECT_EQ(a[1].as_int(), 1);
  EXPECT_EQ(b[1].as_int(), 0);
  EXPECT_EQ(a[0].as_int(), 2);
  EXPECT_EQ(a[3].as_int(), 745);
  EXPECT_EQ(count("SELECT id FROM wt_matches WHERE winner = ? AND p1_height = 0", {"Unentschieden"}), 1u);

  // Blank player names are replaced by their position, "Spieler 1" and "Spieler 2".
  ASSERT_TRUE(db().record_multiplayer_match("", " ", "Spieler 2", 1.0, 2.0));
  EXPECT_EQ(count("SELECT id FROM wt_matches WHERE player1 = ? AND player2 = ?", {"Spieler 1", "Spieler 2"}), 1u);
}

// A suite of its own because rooms need neither the fixed zone nor the score readers.
class Rooms : public BackendTest {};

TEST_P(Rooms, RegisterReplaceLookUpRemove) {
  // The code is trimmed and the numbers are limited: a target height of 250.0 becomes 100.0 and
  // 0.5 drop seconds become 1.0.
  ASSERT_TRUE(db().register_room(" 123456 ", "192.168.1.20", 5556, "Annas Turm", "SURVIVAL", 250.0, 0.5));
  EXPECT_EQ(db().get_room("123456"), (RoomRecord{"192.168.1.20", 5556, "Annas Turm", "SURVIVAL", 100.0, 1.0}));

  // No value of the first registration may survive, so the height of 100.0 goes back to the
  // default of 15.0.
  ASSERT_TRUE(db().register_room("123456", "", 5557, "", ""));  // again: replaced whole, defaults
  EXPECT_EQ(count("SELECT room_code FROM wt_active_rooms"), 1u);
  EXPECT_EQ(db().get_room("123456"), (RoomRecord{"127.0.0.1", 5557, "Wimzel Server", "RACE", 15.0, 10.0}));

  EXPECT_FALSE(db().get_room("654321"));
  EXPECT_FALSE(db().get_room("   "));
  // A blank code is refused, while removing an unknown room counts as success, so removal can be
  // repeated.
  EXPECT_FALSE(db().unregister_room(""));
  EXPECT_TRUE(db().unregister_room("654321"));  // nothing there: still fine
  EXPECT_TRUE(db().unregister_room("123456 "));
  EXPECT_FALSE(db().get_room("123456"));
}

// Each fixture needs its own instantiation; the one for Scores does not cover Rooms.
INSTANTIATE_TEST_SUITE_P(Backends, Scores, ::testing::Values(Backend::SQLite, Backend::MySQL),
                         wt::test::backend_param_name);
INSTANTIATE_TEST_SUITE_P(Backends, Rooms, ::testing::Values(Backend::SQLite, Backend::MySQL),
                         wt::test::backend_param_name);
