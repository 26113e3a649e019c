#include <gtest/gtest.h>

#include "db_support.h"

using namespace wt;
using wt::test::BackendTest;

namespace {

class Ratings : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    for (const char* name : {"Anna", "Berta", "Carl"}) ASSERT_TRUE(db().register_account(name, "geheim").ok);
  }
  SqlRow rating_row(const std::string& name) {
    const SqlResult r = sql("SELECT rating, deviation, games FROM wt_ratings WHERE username = ?", {name});
    return r.rows.empty() ? SqlRow{} : r.rows.front();
  }
};

TEST_P(Ratings, ABattleWritesTheMatchStatisticsAndBothRatings) {
  const int today = rating_day_today();
  ASSERT_TRUE(db().record_rated_battle({"Anna", "Berta", true, 7.456, 3.2}, today));
  EXPECT_EQ(count("SELECT id FROM wt_matches WHERE player1 = ? AND player2 = ? AND winner = ?",
                  {"Anna", "Berta", "Anna"}),
            1u);
  EXPECT_EQ(sql("SELECT wins, total_score FROM wt_accounts WHERE username = ?", {"Anna"}).rows.at(0)[0].as_int(), 1);
  const SqlRow anna = rating_row("Anna"), berta = rating_row("Berta");
  ASSERT_EQ(anna.size(), 3u);
  ASSERT_EQ(berta.size(), 3u);
  EXPECT_GT(anna[0].as_real(), START_RATING);
  EXPECT_NEAR(anna[0].as_real() - START_RATING, START_RATING - berta[0].as_real(), 1e-6);
  EXPECT_LT(anna[1].as_real(), START_DEVIATION);
  EXPECT_EQ(anna[2].as_int(), 1);

  // The list: by strength; all still provisional after one battle; an account
  // without a rated battle has a new player's rating.
  ASSERT_TRUE(db().record_rated_battle({"Carl", "Berta", true, 2.0, 1.0}, today));
  const auto list = db().get_ratings(10);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].username, "Berta");
  EXPECT_EQ(list[2].games, 2);
  for (const PlayerRating& p : list) EXPECT_TRUE(p.provisional);
  EXPECT_EQ(db().get_ratings(1).size(), 1u);
  const auto fresh = db().get_rating("Dora");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->rating.rating, START_RATING);
  EXPECT_EQ(fresh->games, 0);

  // Weeks away widen the deviation as read; a renamed account keeps its rating.
  const double before = db().get_rating("Anna")->rating.deviation;
  sql("UPDATE wt_ratings SET rated_day = rated_day - 70 WHERE username = ?", {"Anna"});
  EXPECT_GT(db().get_rating("Anna")->rating.deviation, before + 1.0);
  ASSERT_TRUE(db().change_username("Anna", "Annabell").ok);
  EXPECT_EQ(db().get_rating("Annabell")->games, 1);

  EXPECT_FALSE(db().record_rated_battle({"Carl", "Carl", true, 1.0, 1.0}, today));  // not against oneself
  EXPECT_FALSE(db().record_rated_battle({"", "Carl", true, 1.0, 1.0}, today));
}

// The match and the ratings are one transaction: when the ratings cannot be
// written, the match is not kept either.
TEST_P(Ratings, NothingOfABattleIsKeptWhenItsRatingsCannotBeWritten) {
  sql("DROP TABLE wt_ratings");
  sql("CREATE TABLE wt_rating_rows (username VARCHAR(64), rating DOUBLE, deviation DOUBLE, volatility DOUBLE, "
      "games INT, rated_day INT)");
  // Readable, but not writable: the view of a DISTINCT select.
  sql("CREATE VIEW wt_ratings AS SELECT DISTINCT username, rating, deviation, volatility, games, rated_day "
      "FROM wt_rating_rows");
  EXPECT_FALSE(db().record_rated_battle({"Anna", "Berta", true, 4.0, 3.0}, rating_day_today()));
  EXPECT_EQ(count("SELECT id FROM wt_matches"), 0u);
  EXPECT_EQ(sql("SELECT games_played FROM wt_accounts WHERE username = ?", {"Anna"}).rows.at(0)[0].as_int(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Ratings, ::testing::Values(Backend::SQLite, Backend::MySQL),
                         wt::test::backend_param_name);

}  // namespace
