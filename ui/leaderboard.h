// The texts of one leaderboard row, as the table shows them.
#pragma once

#include <string>

#include "core/translation.h"
#include "data/database.h"

namespace wt {

struct LeaderboardCells {
  std::string place;   // "#1" .. "#10"
  std::string name;    // the first 14 characters of the player's name
  std::string mode;
  std::string height;  // blocks with one decimal: "7.0"
  std::string score;
  std::string date;    // created_at without the year: "05-17 13:45"
  bool podium = false;  // places 1 to 3 are drawn in the accent colour
};

LeaderboardCells leaderboard_row(int place, const HighscoreEntry& entry);

inline constexpr const char* LEADERBOARD_REPLAY_HINT = tr_noop("▶  Wiederholung ansehen");

inline constexpr const char* LEADERBOARD_EMPTY = tr_noop("Noch keine Highscores eingetragen. Spiele eine Runde Solo!");

}  // namespace wt
