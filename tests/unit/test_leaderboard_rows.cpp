/*
 * Checks how leaderboard entries and rating rows become the short texts of their tables, and how a
 * ratings answer becomes either rows or one error text. Both row builders take the place and a
 * record and cut names to 14 characters. The answers are built in place, so no server is needed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ui/leaderboard.h"
#include "ui/rating_board.h"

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
  // The ü takes two bytes in UTF-8, so a cut after 14 bytes would end one letter earlier, at "Gr".
  const LeaderboardCells other = leaderboard_row(4, e);
  EXPECT_EQ(other.name, "Jürgen der Gro");
  EXPECT_EQ(other.height, "12.4");
  EXPECT_EQ(other.date, "");
}

TEST(LeaderboardRows, OnlyTheFirstThreePlacesAreHighlighted) {
  const HighscoreEntry e;
  for (int place = 1; place <= 10; ++place) EXPECT_EQ(leaderboard_row(place, e).podium, place <= 3) << place;
}

TEST(RatingBoardRows, CellTextsAndOnlyEstablishedRatingsOnThePodium) {
  // 1712.5 rounds up to 1713 and 59.6 to 60; rounding halves to even would give 1712.
  const RatingBoardRow row = rating_board_row(1, {"Jürgen der Große Baumeister", 1712.5, 59.6, 14, false});
  EXPECT_EQ(row.place, "#1");
  EXPECT_EQ(row.name, "Jürgen der Gro");
  EXPECT_EQ(row.rating, "1713");
  EXPECT_EQ(row.spread, "± 60");
  EXPECT_EQ(row.games, "14");
  EXPECT_TRUE(row.podium);
  EXPECT_FALSE(rating_board_row(2, {"Lea", 1800, 300, 1, true}).podium);  // a guess takes no medal
  EXPECT_FALSE(rating_board_row(4, {"Ole", 1400, 50, 30, false}).podium);
}

// What the tab shows of the game server's answer: its rows, its refusal, or why not.
TEST(RatingBoardRows, TheAnswerBecomesRowsOrAGermanReason) {
  const auto rows = ratings_from({make_ratings_answer({{"Lea", 1600, 80, 9, false}}), "", false});
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.error, "");
  EXPECT_EQ(ratings_from({std::nullopt, "Der Spielserver antwortet nicht.", true}).error,
            "Der Spielserver antwortet nicht.");
  EXPECT_EQ(ratings_from({make_error("Der Spielserver ist voll. Bitte versuche es später noch einmal."), "", false}).error,
            "Der Spielserver ist voll. Bitte versuche es später noch einmal.");
  // A valid message of another kind yields the fixed unreadable text, not an empty list that would
  // look like a board without players.
  EXPECT_EQ(ratings_from({make_queued("RACE"), "", false}).error, RATINGS_UNREADABLE);
  RatingsFetch without_server;
  without_server.start(nullptr);
  // With no server the result is there straight after start, without any polling.
  ASSERT_TRUE(without_server.result());
  EXPECT_EQ(without_server.result()->error, RATINGS_NEED_GAME_SERVER);
}
