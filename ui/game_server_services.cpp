/*
 * Signs a player in at a game server and turns the server's answers into account records,
 * highscores and German reasons. Each request goes out through ask_; sign_in() fills account_, and
 * ask_signed_in() takes the token from there for the methods that need an account. Those methods
 * first compare the given name with the signed-in one, so a guest or a stale name causes no
 * request. A registration leaves its result in registered_ for the login that follows.
 */
#include "ui/game_server_services.h"

#include <algorithm>

#include "core/log.h"
#include "core/translation.h"

namespace wt {
namespace {

// Kept raw and passed through tr() at each use. It covers a reply that arrived and is no error
// line, but could not be read as the expected kind.
constexpr const char* ODD_ANSWER = tr_noop("Der Spielserver hat unverständlich geantwortet.");

bool is_error(const Message& m) { return message_type(m) == msg::ERROR_MESSAGE; }

// What the player reads when an answer is not the one asked for.
std::string reason(const GameServerAnswer& answer) {
  // Without a reply there is no message to look at, so this test has to come before the two that
  // depend on one.
  if (!answer.reply) return answer.error;
  if (is_error(*answer.reply)) return error_text(*answer.reply);
  return tr(ODD_ANSWER);
}

// The values are positional and must follow the field order of AccountRecord. The password comes
// from the caller, since the view is not read for one.
AccountRecord record_of(const AccountView& view, const std::string& password) {
  return {view.username, password, view.best_height, view.total_score, view.games_played, view.wins};
}

HighscoreEntry entry_of(const LeaderboardRow& row) {
  return {row.player_name, row.mode, row.height_blocks, row.blocks_placed, row.score, row.created_at};
}

}  // namespace

// Host and port are captured by value, because the stored function is called long after the
// constructor's arguments are gone.
GameServerServices::GameServerServices(std::string host, int port)
    : GameServerServices([host = std::move(host), port](const Message& request) {
        return ask_game_server(host, port, request, GAME_SERVER_TIMEOUT);
      }) {}

GameServerServices::GameServerServices(Ask ask) : ask_(std::move(ask)) {}

// Drops the old account before asking, so a failed attempt leaves the player signed out. Neither
// name nor password may therefore refer into account_; renew_sign_in() passes a copy for that
// reason.
LoginResult GameServerServices::sign_in(std::string_view type, const std::string& name, const std::string& password) {
  account_.reset();
  const GameServerAnswer answer = ask_(make_account_request(type, name, password));
  const std::optional<AccountView> view = answer.reply ? read_account_answer(*answer.reply) : std::nullopt;
  // An account answer without a token counts as a failure too, because ask_signed_in() could not
  // make any request with it.
  if (!view || view->token.empty()) return {false, reason(answer), std::nullopt};
  // The record takes the username from the answer, not the typed one, and signed_in_as() later
  // compares against that spelling.
  account_ = SignedInAccount{view->token, password, record_of(*view, password)};
  return {true, {}, account_->record};
}

LoginResult GameServerServices::login_account(const std::string& name, const std::string& password) {
  // The registration just now signed in already: no second password check.
  if (registered_ && name == registered_name_ && password == registered_password_) {
    // Moving out leaves the optional engaged, so the reset is what makes this a one-time shortcut;
    // a second login with the same data asks the server again.
    LoginResult done = std::move(*registered_);
    registered_.reset();
    return done;
  }
  registered_.reset();
  return sign_in(msg::SIGN_IN, name, password);
}

// On success account_ is already filled here. An older kept registration is dropped even when the
// new one fails.
AccountResult GameServerServices::register_account(const std::string& name, const std::string& password) {
  LoginResult result = sign_in(msg::REGISTER, name, password);
  const bool ok = result.ok;
  // Copied before result is moved into registered_ below.
  std::string message = result.message;
  registered_.reset();
  if (ok) {
    registered_ = std::move(result);
    registered_name_ = name;
    registered_password_ = password;
  }
  return {ok, std::move(message)};
}

bool GameServerServices::signed_in_as(const std::string& name) const {
  return account_ && account_->record.username == name;
}

// `build` can run twice with different tokens, so it must produce the same request each time and
// not use up what it captures. A returned message is set only when it is no error line.
GameServerServices::Reply GameServerServices::ask_signed_in(const std::function<Message(std::string_view)>& build) {
  if (!account_) return {std::nullopt, tr(server_text::SIGN_IN_EXPIRED.data())};
  GameServerAnswer answer = ask_(build(account_->token));
  if (answer.reply && is_refusal(*answer.reply, server_text::SIGN_IN_EXPIRED)) {
    // The token outlived its time: the password of this sign-in fetches a new one, once.
    if (!renew_sign_in()) return {std::nullopt, tr(server_text::SIGN_IN_EXPIRED.data())};
    // If this second answer is a refusal again, the check below returns it as an error; there is
    // no third attempt.
    answer = ask_(build(account_->token));
  }
  if (!answer.reply || is_error(*answer.reply)) return {std::nullopt, reason(answer)};
  return {std::move(answer.reply), {}};
}

AccountResult GameServerServices::change_username(const std::string& old_name, const std::string& new_name) {
  if (!signed_in_as(old_name)) return {false, tr(server_text::SIGN_IN_EXPIRED.data())};
  const Reply reply = ask_signed_in([&](std::string_view token) { return make_change_name(token, new_name); });
  const std::optional<DoneView> done = reply.message ? read_done(*reply.message) : std::nullopt;
  if (!done) return {false, reply.message ? tr(ODD_ANSWER) : reply.error};
  // Later calls must use the new name, and renew_sign_in() signs in with it. An answer without a
  // username means the requested name was taken over as it is.
  if (account_) account_->record.username = done->username.empty() ? new_name : done->username;
  return {true, done->message};
}

AccountResult GameServerServices::change_password(const std::string& name, const std::string& new_password) {
  if (!signed_in_as(name)) return {false, tr(server_text::SIGN_IN_EXPIRED.data())};
  const Reply reply =
      ask_signed_in([&](std::string_view token) { return make_change_password(token, new_password); });
  const std::optional<DoneView> done = reply.message ? read_done(*reply.message) : std::nullopt;
  if (!done) return {false, reply.message ? tr(ODD_ANSWER) : reply.error};
  // Both copies change together: the first is sent by the next renew_sign_in(), the second is what
  // get_account() hands out.
  if (account_) {
    account_->password = new_password;
    account_->record.password_plain = new_password;
  }
  return {true, done->message};
}

std::optional<AccountRecord> GameServerServices::get_account(const std::string& name) {
  if (!signed_in_as(name)) return std::nullopt;
  const Reply reply = ask_signed_in([](std::string_view token) { return make_account_query(token); });
  const std::optional<AccountView> view = reply.message ? read_account_answer(*reply.message) : std::nullopt;
  // Out of reach for the moment: what the sign-in gave is still the account.
  if (!view) return account_ ? std::optional<AccountRecord>(account_->record) : std::nullopt;
  // Refreshes the stored copy as well, so a later failed query falls back to these numbers.
  if (account_) account_->record = record_of(*view, account_->password);
  return record_of(*view, account_ ? account_->password : std::string());
}

// Clearing registered_ matters too: otherwise login_account() could report success from it while
// account_ is empty.
void GameServerServices::sign_out() {
  account_.reset();
  registered_.reset();
}

bool GameServerServices::renew_sign_in() {
  if (!account_) return false;
  // A copy, because sign_in() resets account_ first. It is put back on failure, so a short outage
  // does not turn the player into a guest.
  const SignedInAccount was = *account_;
  if (sign_in(msg::SIGN_IN, was.record.username, was.password).ok) return true;
  account_ = was;
  return false;
}

std::string GameServerServices::room_token() const { return account_ ? account_->token : std::string(); }

std::vector<HighscoreEntry> GameServerServices::get_top_highscores(int limit) {
  std::vector<HighscoreEntry> entries;
  const GameServerAnswer answer = ask_(make_leaderboard_query(std::clamp(limit, 1, MAX_LEADERBOARD_LIMIT)));
  const std::optional<std::vector<LeaderboardRow>> rows =
      answer.reply ? read_leaderboard_answer(*answer.reply) : std::nullopt;
  // Set on each call. An empty list with an empty error therefore means that the server has no
  // entries.
  highscores_error_ = rows ? std::string() : reason(answer);
  if (!rows) return entries;
  for (const LeaderboardRow& row : *rows) {
    // Cuts an answer longer than asked for. The lower bound matches the clamp above: a limit of 0
    // asks for one row and keeps one.
    if (entries.size() == static_cast<std::size_t>(std::max(limit, 1))) break;
    entries.push_back(entry_of(row));
  }
  return entries;
}

// A guest, a failed request and an unreadable answer all give the default value.
PlayerHighscore GameServerServices::get_player_highscore(const std::string& name) {
  if (!signed_in_as(name)) return {};  // a guest has no records on the server
  const Reply reply = ask_signed_in([](std::string_view token) { return make_account_query(token); });
  const std::optional<AccountView> view = reply.message ? read_account_answer(*reply.message) : std::nullopt;
  if (!view) return {};
  return {view->best_score, view->best_score_height};
}

// An empty result means stored or nothing to store; other text is the reason for the player, which
// is also logged.
std::string GameServerServices::save_solo_result(const std::string& name, const SoloRun& run) {
  // A guest's game goes nowhere: the server takes results of accounts only.
  if (!signed_in_as(name)) return {};
  const SoloSubmission submission{std::string(SOLO_MODE), run.score, run.height, run.pieces_placed, run.seconds};
  const Reply reply = ask_signed_in([&](std::string_view token) { return make_submit_score(token, submission); });
  if (reply.message && read_done(*reply.message)) return {};
  const std::string why = reply.message ? std::string(tr(ODD_ANSWER)) : reply.error;
  log_line("Solo-Ergebnis nicht gespeichert: " + why);
  return why;
}

}  // namespace wt
