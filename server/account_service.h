// What the account workers (server/account_desk.h) do for a game's first line:
// sign-in and registration with a new token, and the requests outside rooms
// that stand for a signed-in account, with the game's own account and score
// operations. Each call gives the one answer line; it runs on a worker, never
// on an event loop, since it waits on the database and on password hashes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "data/database.h"
#include "net/game_server_protocol.h"

namespace wt {

struct AccountAnswer {
  // WrongCredentials: a wrong password or an unknown name, which count against
  // the account's sign-in limit; Refused: any other refusal.
  enum class Outcome { Answered, Refused, WrongCredentials };
  Outcome outcome = Outcome::Answered;
  Message line;
  std::string log;  // German, for the server's log (the caller adds the address); empty: nothing
  int log_level = 6;
};

// SIGN_IN or REGISTER: the password checked (and old hashes upgraded), then a
// new token stored for `lifetime`.
AccountAnswer sign_in_account(DatabaseManager& db, const ServerRequest& request, std::chrono::seconds lifetime);
// ACCOUNT, CHANGE_NAME, CHANGE_PASSWORD, LEADERBOARD, SUBMIT_SCORE.
AccountAnswer serve_account_request(DatabaseManager& db, const ServerRequest& request);

// For a room or a quick match: the account a token stands for, or the refusal
// (one of server_text).
struct TokenOwner {
  std::string username;
  std::string_view refusal;
};
TokenOwner token_owner(DatabaseManager& db, std::string_view token);

}  // namespace wt
