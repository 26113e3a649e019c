// The game server's sign-in tokens as the database keeps them (wt_sessions):
// only the SHA-256 of each token (64 hex digits), the account's name as stored
// and the expiry in wall-clock milliseconds, so any server process on the same
// database accepts a token another one issued, and a copy of the table lets
// nobody sign in. last_run holds the fingerprint of the last solo game sent with
// the token, so the same game is not counted twice.
#pragma once

#include <cstdint>
#include <string>

namespace wt {

inline constexpr std::size_t MAX_RUN_FINGERPRINT_LENGTH = 128;

struct SessionRow {
  std::string token_hash;
  std::string username;
  std::int64_t expires_at_ms = 0;
};

struct SessionLookup {
  enum class Status { Found, Unknown, Failed };  // Unknown: also expired
  Status status = Status::Unknown;
  std::string username;
};

enum class SoloSave { Saved, Repeated, Failed };

}  // namespace wt
