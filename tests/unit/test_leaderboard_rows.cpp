#include <gtest/gtest.h>

#include "ui/leaderboard.h"

using namespace wt;

TEST(LeaderboardRows, CellTexts) {
  HighscoreEntry e;
  e.player_name = "Zwanzig Zeichen Name";  // 20 characters
  e.mode = "SOLO";
  e.height_blocks = 7.0;
  e.score = 1234;
  e.created_at = "2024-05-17 13:45";
  const LeaderboardCells row = leaderboard_row(1, e);
  EXPECT_EQ(row.place, "#1");
  EXPECT_EQ(row.name, "Zwanzig Zeiche");
  EXPECT_EQ(row.mode, "SOLO");
  EXPECT_EQ(row.height, "7.0");
  EXPECT_EQ(row.score, "1234");
  EXPECT_EQ(row.date, "05-17 13:45");

  e.player_name = "Jürgen der Große Baumeister";  // cut by characters, not bytes
  e.height_blocks = 12.36;
  e.created_at = "";
  const LeaderboardCells other = leaderboard_row(4, e);
  EXPECT_EQ(other.name, "Jürgen der Gro");
  EXPECT_EQ(other.height, "12.4");
  EXPECT_EQ(other.date, "");
}

TEST(LeaderboardRows, OnlyTheFirstThreePlacesAreHighlighted) {
  const HighscoreEntry e;
  for (int place = 1; place <= 10; ++place) EXPECT_EQ(leaderboard_row(place, e).podium, place <= 3) << place;
}
