// The game server's sign-in tokens as the database keeps them (wt_sessions):
// only the SHA-256 of each token (64 hex digits), the account's name as stored
// and the expiry in wall-clock milliseconds, so any server process on the same
// database accepts a token another one issued, and a copy of the table lets
// nobody sign in. last_run holds the fingerprint of the last solo game sent with
// the token, so the same game is not counted twice; played_ms the played time of
// all games sent with it, which can never be more than the time since it was
// issued (games are played one after the other).
#pragma once

#include <cstdint>
#include <string>

namespace wt {

inline constexpr std::size_t MAX_RUN_FINGERPRINT_LENGTH = 128;

struct SessionRow {
  std::string token_hash;
  std::string username;
  std::int64_t issued_at_ms = 0;
  std::int64_t expires_at_ms = 0;
};

// A signed-in player's finished solo game, as the game server hands it on.
struct SoloRunRecord {
  std::string token_hash;
  std::string fingerprint;  // the same game sent again has the same one
  std::string player_name;
  int score = 0;
  double height_blocks = 0.0;
  int blocks_placed = 0;
  std::int64_t played_ms = 0;
  std::int64_t now_ms = 0;
};
// Within the token's time: a game sent this long after the time allows is still taken
// (clocks of two server processes, rounding of the game's own count).
inline constexpr std::int64_t PLAYED_TIME_SLACK_MS = 5000;

struct SessionLookup {
  enum class Status { Found, Unknown, Failed };  // Unknown: also expired
  Status status = Status::Unknown;
  std::string username;
};

// Repeated: the same game again; TooLong: more played time than the token has lived.
enum class SoloSave { Saved, Repeated, TooLong, Failed };

}  // namespace wt
