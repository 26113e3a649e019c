#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/rating.h"

using namespace wt;

namespace {

// The worked example of the system's description: a player of 1500 (RD 200,
// volatility 0.06, tau 0.5) beats a 1400 (RD 30), loses to a 1550 (RD 100) and
// to a 1700 (RD 300) in one period.
TEST(Rating, MatchesThePublishedWorkedExample) {
  const std::vector<RatedGame> games{{{1400, 30, 0.06}, 1.0}, {{1550, 100, 0.06}, 0.0}, {{1700, 300, 0.06}, 0.0}};
  const Rating after = rate_period({1500, 200, 0.06}, games, 0.5);
  // On the system's own scale, to the four published digits: mu' -0.2069, phi' 0.8722.
  EXPECT_NEAR((after.rating - 1500) / 173.7178, -0.2069, 0.00005);
  EXPECT_NEAR(after.deviation / 173.7178, 0.8722, 0.00005);
  // Back on the rating scale the published 1464.06 comes from the rounded mu'
  // (exactly 1464.05); RD' 151.52.
  EXPECT_NEAR(after.rating, 1464.06, 0.01);
  EXPECT_NEAR(after.deviation, 151.52, 0.005);
  EXPECT_NEAR(after.volatility, 0.05999, 0.00001);  // published cut after five decimals (0.059996)
}

TEST(Rating, OneBattleBetweenNewPlayersMovesBothByTheSameAmount) {
  const Rating fresh;
  const Rating winner = rate_period(fresh, std::vector<RatedGame>{{fresh, 1.0}});
  const Rating loser = rate_period(fresh, std::vector<RatedGame>{{fresh, 0.0}});
  EXPECT_GT(winner.rating, 1600.0);  // a new player's first result counts for much
  EXPECT_NEAR(winner.rating - START_RATING, START_RATING - loser.rating, 1e-9);
  EXPECT_LT(winner.deviation, START_DEVIATION);
  EXPECT_NEAR(winner.deviation, loser.deviation, 1e-9);
}

// Periods without games widen the deviation, but never beyond a new player's.
TEST(Rating, EmptyPeriodsWidenTheDeviationUpToTheStartValue) {
  struct Case {
    Rating before;
    int periods;
    double deviation;
  };
  const Case cases[] = {
      {{1500, 200, 0.06}, 1, 200.27},  // sqrt(phi^2 + sigma^2) on the system's own scale
      {{1500, 200, 0.06}, 0, 200.0},
      {{1800, 50, 0.06}, 52, 90.27},   // a year away
      {{1500, 349.9, 0.06}, 100, START_DEVIATION},
      {{1500, 350, 0.06}, 1, START_DEVIATION},
  };
  for (const Case& c : cases) {
    const Rating after = after_idle_periods(c.before, c.periods);
    EXPECT_NEAR(after.deviation, c.deviation, 0.01) << c.before.deviation << " after " << c.periods;
    EXPECT_EQ(after.rating, c.before.rating);
  }
  EXPECT_NEAR(rate_period({1500, 200, 0.06}, {}).deviation, 200.27, 0.01);
  // A strong player's battle against a weak one far away in certainty: still within bounds.
  const Rating after = rate_period({1500, 350, 0.06}, std::vector<RatedGame>{{{3000, 30, 0.06}, 1.0}});
  EXPECT_LE(after.deviation, START_DEVIATION);
  EXPECT_TRUE(std::isfinite(after.rating));
}

// A broken stored row (from a database edited by hand) is taken as a new player's.
TEST(Rating, UnusableNumbersCountAsANewPlayer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Rating fresh;
  const Rating expected = rate_period(fresh, std::vector<RatedGame>{{fresh, 1.0}});
  for (const Rating broken : {Rating{nan, 350, 0.06}, Rating{1500, -3, 0.06}, Rating{1500, inf, 0.06},
                              Rating{1500, 350, 0.0}, Rating{1500, 350, nan}}) {
    const Rating after = rate_period(broken, std::vector<RatedGame>{{broken, 1.0}});
    EXPECT_NEAR(after.rating, expected.rating, 1e-9);
    EXPECT_NEAR(after.deviation, expected.deviation, 1e-9);
  }
}

TEST(Rating, ProvisionalUntilEnoughBattlesAndACertainRating) {
  EXPECT_TRUE(is_provisional(Rating{}, 0));
  EXPECT_TRUE(is_provisional({1500, 80, 0.06}, PROVISIONAL_GAMES - 1));
  EXPECT_TRUE(is_provisional({1500, 120, 0.06}, 40));  // back after a long break
  EXPECT_FALSE(is_provisional({1500, 80, 0.06}, PROVISIONAL_GAMES));
  // Five battles between new players already make a rating that counts.
  Rating a, b;
  for (int i = 0; i < PROVISIONAL_GAMES; ++i) {
    const Rating a_next = rate_period(a, std::vector<RatedGame>{{b, i % 2 == 0 ? 1.0 : 0.0}});
    b = rate_period(b, std::vector<RatedGame>{{a, i % 2 == 0 ? 0.0 : 1.0}});
    a = a_next;
  }
  EXPECT_LT(a.deviation, 200.0);
}

}  // namespace
