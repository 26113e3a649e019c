/*
 * Turns account records and score rows into the JSON messages that go back to a game. Each builder
 * starts from a message of its type and adds members from its arguments alone. The sign-in and
 * account answers share add_account, so their account members stay the same.
 */
#include "server/account_answers.h"

#include <nlohmann/json.hpp>

#include "net/game_server_protocol.h"

namespace wt {
namespace {

void add_account(Message& m, const AccountRecord& account, const PlayerHighscore& best) {
  m["username"] = account.username;
  m["best_height"] = account.best_height;
  m["total_score"] = account.total_score;
  m["games_played"] = account.games_played;
  m["wins"] = account.wins;
  m["best_score"] = best.score;
  m["best_score_height"] = best.height_blocks;
}

}  // namespace

Message make_signed_in(std::string_view token, std::chrono::seconds expires_in, const AccountRecord& account,
                       const PlayerHighscore& best) {
  Message m = typed_message(msg::SIGNED_IN);
  m["token"] = token;
  m["expires_in"] = expires_in.count();
  add_account(m, account, best);
  return m;
}

Message make_account_answer(const AccountRecord& account, const PlayerHighscore& best) {
  Message m = typed_message(msg::ACCOUNT);
  add_account(m, account, best);
  return m;
}

Message make_done(std::string_view message, std::string_view username) {
  Message m = typed_message(msg::DONE);
  m["message"] = message;
  // Without a name the member is left out altogether rather than sent as an empty string.
  if (!username.empty()) m["username"] = username;
  return m;
}

Message make_leaderboard_answer(const std::vector<HighscoreEntry>& entries) {
  // Starts as an array so that an empty leaderboard is sent as [], since a default JSON value
  // would be null.
  Message rows = Message::array();
  for (const HighscoreEntry& e : entries) {
    Message row = Message::object();
    row["player_name"] = e.player_name;
    row["mode"] = e.mode;
    row["height_blocks"] = e.height_blocks;
    row["blocks_placed"] = e.blocks_placed;
    row["score"] = e.score;
    row["created_at"] = e.created_at;
    rows.push_back(std::move(row));
  }
  Message m = typed_message(msg::LEADERBOARD);
  m["rows"] = std::move(rows);
  return m;
}

}  // namespace wt
