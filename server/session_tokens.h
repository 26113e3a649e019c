// The tokens that stand for signed-in players on their later connections.
// A token is 256 random bits, handed out once as 64 hex digits; the accounts
// database keeps only its SHA-256 with the account's name and an expiry
// (wt_sessions), so every server process on that database knows it, a REDIRECT
// keeps the player signed in, and a copy of the table lets nobody sign in.
// Without an accounts database nobody signs in, so no token is ever valid.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace wt {

// A new token; empty when the random source failed.
std::string new_session_token();
// The SHA-256 of a token as 64 lower-case hex digits, as the table keys it.
std::string token_digest(std::string_view token);
// Wall-clock milliseconds, the unit of the table's expiry (shared by processes).
std::int64_t wall_clock_ms();

}  // namespace wt
