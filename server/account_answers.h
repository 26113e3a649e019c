// The server's answers to a game's requests outside rooms, built from the
// account code's records (net/game_server_protocol.h gives their form and the
// game's readers).
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "data/accounts.h"
#include "data/scores.h"
#include "net/messages.h"

namespace wt {

// SIGNED_IN: the token and the account's members; never a password.
Message make_signed_in(std::string_view token, std::chrono::seconds expires_in, const AccountRecord& account,
                       const PlayerHighscore& best);
// ACCOUNT: the same members without a token.
Message make_account_answer(const AccountRecord& account, const PlayerHighscore& best);
// DONE: what a change did, in German; username: the name as stored now (CHANGE_NAME).
Message make_done(std::string_view message, std::string_view username = {});
Message make_leaderboard_answer(const std::vector<HighscoreEntry>& entries);

}  // namespace wt
