// The battle rating: Glicko-2 as plain functions. A rating is a strength
// (1500 for a new player), how sure it is (the deviation, 350 at the start,
// falling with every battle and rising again while a player stays away) and how
// steadily the player plays (the volatility).
//
// Each recorded battle is a rating period of its own, so a player sees the
// result of a battle at once; the weeks a player did not battle count as empty
// periods before the next one, which widens the deviation again.
#pragma once

#include <span>

namespace wt {

inline constexpr double START_RATING = 1500.0;
inline constexpr double START_DEVIATION = 350.0;  // also the widest a deviation becomes
inline constexpr double START_VOLATILITY = 0.06;
inline constexpr double RATING_TAU = 0.5;  // how fast the volatility may change
// A player counts as provisional (the rating still a guess) with fewer rated
// battles than this, or a deviation above PROVISIONAL_DEVIATION.
inline constexpr int PROVISIONAL_GAMES = 5;
inline constexpr double PROVISIONAL_DEVIATION = 110.0;
// One empty rating period per whole week without a rated battle.
inline constexpr int DAYS_PER_IDLE_PERIOD = 7;

struct Rating {
  double rating = START_RATING;
  double deviation = START_DEVIATION;
  double volatility = START_VOLATILITY;
};

// One game of a rating period: the opponent's rating before the period and
// the score (1 won, 0 lost, 0.5 a draw).
struct RatedGame {
  Rating opponent;
  double score = 0.0;
};

// The player's rating after a period with these games. No games: only the
// deviation widens. Never wider than START_DEVIATION; unusable numbers in the
// input (non-finite, a deviation or volatility not above 0) are taken as a new
// player's, so a broken stored row cannot spread.
Rating rate_period(const Rating& player, std::span<const RatedGame> games, double tau = RATING_TAU);

// The rating after `periods` empty periods.
Rating after_idle_periods(const Rating& player, int periods);

bool is_provisional(const Rating& player, int rated_games);

}  // namespace wt
