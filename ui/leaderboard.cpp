#include "ui/leaderboard.h"

#include <cstdio>

#include "core/utf8.h"

namespace wt {

LeaderboardCells leaderboard_row(int place, const HighscoreEntry& entry) {
  LeaderboardCells row;
  row.place = "#" + std::to_string(place);
  row.name = utf8::cut(entry.player_name, 14);  // a database row: broken bytes go first
  row.mode = entry.mode;
  char height[32];
  std::snprintf(height, sizeof height, "%.1f", entry.height_blocks);
  row.height = height;
  row.score = std::to_string(entry.score);
  // "2024-05-17 13:45" without the year and its dash.
  const std::string_view created = entry.created_at;
  row.date = std::string(created.substr(utf8::prefix(created, 5).size()));
  row.podium = place >= 1 && place <= 3;
  return row;
}

}  // namespace wt
