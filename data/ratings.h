// Battle ratings as the database keeps them: one row per account in wt_ratings,
// written by the game server together with the battle's match record.
#pragma once

#include <string>

#include "core/rating.h"

namespace wt {

inline constexpr int MAX_RATINGS_LIMIT = 100;

struct PlayerRating {
  std::string username;
  Rating rating;  // the deviation as of today (widened for the weeks without battles)
  int games = 0;  // rated battles
  bool provisional = true;
};

// A battle between two accounts that the game server decided.
struct RatedBattle {
  std::string player1;
  std::string player2;
  bool player1_won = false;
  double player1_height = 0.0;
  double player2_height = 0.0;
};

// Days since 1970-01-01 (UTC): the day a rating was last updated.
int rating_day_today();

}  // namespace wt
