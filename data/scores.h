// Records of play: leaderboard entries and a player's best.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wt {

inline constexpr std::size_t MAX_PLAYER_NAME_LENGTH = 32;  // characters written to the leaderboard and matches
inline constexpr int DEFAULT_LEADERBOARD_LIMIT = 10;
inline constexpr int MAX_LEADERBOARD_LIMIT = 100;
inline constexpr std::string_view SOLO_MODE = "Solo";
inline constexpr std::string_view GUEST_NAME = "Gast";
inline constexpr std::string_view DRAW_WINNER = "Unentschieden";
inline constexpr std::string_view DEFAULT_PLAYER1 = "Spieler 1";
inline constexpr std::string_view DEFAULT_PLAYER2 = "Spieler 2";

// The score a battle's height adds to a player's statistics: its integer part
// of height x 100, within int range (a non-finite or negative height: 0).
int height_score(double height);

// One leaderboard row.
struct HighscoreEntry {
  std::string player_name;
  std::string mode;
  double height_blocks = 0.0;
  int blocks_placed = 0;
  int score = 0;
  std::string created_at;  // "YYYY-MM-DD HH:MM" (16 characters; seconds dropped)
};

struct PlayerHighscore {
  int score = 0;
  double height_blocks = 0.0;
};

}  // namespace wt
