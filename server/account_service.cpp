/*
 * Carries out account requests against the database and packs each result as an outcome, a message
 * for the game and a log text with its level. Leaderboard and rating lists need no token. The
 * other requests served here first pass token_owner, and the name found with the session, not one
 * from the request, decides whose account is touched. Sign-in has its own entry point, which
 * creates the token those requests carry; the database is given only the token's digest.
 */
#include "server/account_service.h"

#include <cmath>

#include "core/translation.h"
#include "data/text_rules.h"
#include "server/account_answers.h"
#include "server/account_desk.h"
#include "server/session_tokens.h"
#include "server/solo_plausibility.h"

namespace wt {
namespace {

using Outcome = AccountAnswer::Outcome;

AccountAnswer refused(std::string_view text, std::string log = {}, int level = 6,
                      Outcome outcome = Outcome::Refused) {
  return {outcome, make_error(text), std::move(log), level};
}

AccountAnswer answered(Message line, std::string log = {}, int level = 6) {
  return {Outcome::Answered, std::move(line), std::move(log), level};
}

AccountAnswer account_of(DatabaseManager& db, const std::string& name) {
  const std::optional<AccountRecord> account = db.get_account(name);
  // A session may name an account that can no longer be read; the game is then told that its
  // sign-in has expired.
  if (!account) return refused(server_text::SIGN_IN_EXPIRED);
  Message answer = make_account_answer(*account, db.get_player_highscore(name));
  if (const auto rating = db.get_rating(name)) add_rating_members(answer, as_rating_row(*rating));
  return answered(std::move(answer));
}

AccountAnswer change_name(DatabaseManager& db, const std::string& name, const std::string& wanted) {
  const AccountResult r = db.change_username_and_sessions(name, wanted);
  if (!r.ok) return refused(r.message, "Namensänderung von " + name + " abgewiesen: " + r.message);
  // Cleans the wanted name again to report it as stored. If that equals the old name, the request
  // still succeeds but the log text stays empty.
  const std::string now = clean_name(wanted, MAX_USERNAME_LENGTH);
  return answered(make_done(r.message, now), now == name ? std::string() : name + " heißt jetzt " + now);
}

AccountAnswer change_password(DatabaseManager& db, const std::string& name, const std::string& password) {
  const AccountResult r = db.change_password(name, password);
  if (!r.ok) return refused(r.message, "Passwortänderung von " + name + " abgewiesen: " + r.message);
  return answered(make_done(r.message), name + " hat ein neues Passwort");
}

AccountAnswer submit_score(DatabaseManager& db, const std::string& name, const ServerRequest& request) {
  const SoloSubmission& run = request.run;
  const std::string refusal = "Solo-Ergebnis von " + name + " abgewiesen: ";
  // Judged before the record is built, so an implausible run never reaches the database.
  if (const std::string why = implausible_run(run); !why.empty()) {
    return refused(server_text::IMPOSSIBLE_SCORE, refusal + why, 4);
  }
  // The token digest and the run's fingerprint go along with the result. Seconds become whole
  // milliseconds by rounding: 12.3456 s is stored as 12346.
  const SoloRunRecord record{token_digest(request.token), run_fingerprint(run), name, run.score, run.height_blocks,
                             run.blocks_placed, std::llround(run.seconds * 1000.0), wall_clock_ms()};
  switch (db.save_solo_run(record)) {
    case SoloSave::Saved: return answered(make_done(""), "Solo-Ergebnis von " + name + " gespeichert", 7);
    case SoloSave::Repeated: return refused(server_text::REPEATED_SCORE, refusal + "schon einmal gesendet", 4);
    case SoloSave::TooLong:
      return refused(server_text::IMPOSSIBLE_SCORE, refusal + "mehr Spielzeit, als seit der Anmeldung vergangen ist", 4);
    case SoloSave::Failed: break;
  }
  return refused(server_text::SCORE_NOT_SAVED, "Solo-Ergebnis von " + name + " nicht gespeichert (Datenbank)", 3);
}

}  // namespace

TokenOwner token_owner(DatabaseManager& db, std::string_view token) {
  // Malformed text gets the same refusal as an unknown token, without a database lookup.
  if (!is_token_text(token)) return {{}, server_text::SIGN_IN_EXPIRED};
  const SessionLookup found = db.find_session(token_digest(token), wall_clock_ms());
  switch (found.status) {
    case SessionLookup::Status::Found: return {found.username, {}};
    case SessionLookup::Status::Unknown: return {{}, server_text::SIGN_IN_EXPIRED};
    case SessionLookup::Status::Failed: break;
  }
  // A failed lookup says nothing about the token, so it must not be reported as an expired
  // sign-in. Callers test refusal to tell success from failure.
  return {{}, server_text::ACCOUNTS_UNAVAILABLE};
}

AccountAnswer sign_in_account(DatabaseManager& db, const ServerRequest& request, std::chrono::seconds lifetime) {
  // A successful registration carries on into the normal login below, so a single request both
  // creates the account and returns a token.
  if (request.kind == ServerRequest::Kind::Register) {
    const AccountResult made = db.register_account(request.username, request.password);
    if (!made.ok) return refused(made.message, "Registrierung abgewiesen: " + made.message);
  }
  const LoginResult result = db.login_account(request.username, request.password);
  if (!result.ok || !result.account) {
    // Wrong credentials are recognised by comparing message texts, so these two must stay
    // identical to what login_account returns; otherwise the outcome drops to Refused.
    const bool counts = result.message == tr("Falsches Passwort!") || result.message == tr("Benutzer existiert nicht!");
    return refused(result.message, "Anmeldung abgewiesen: " + result.message, 6,
                   counts ? Outcome::WrongCredentials : Outcome::Refused);
  }
  const AccountRecord& account = *result.account;
  const std::string token = new_session_token();
  const std::int64_t now = wall_clock_ms();
  // Both times come from one clock reading, so they lie exactly one lifetime apart: 3600 s adds
  // 3600000 ms.
  const SessionRow row{token_digest(token), account.username, now,
                       now + std::chrono::duration_cast<std::chrono::milliseconds>(lifetime).count()};
  // The token is handed out only after its session is saved. An empty token or digest stops here
  // before save_session is called.
  if (token.empty() || row.token_hash.empty() || !db.save_session(row)) {
    return refused(server_text::ACCOUNTS_UNAVAILABLE, "Anmeldung von " + account.username + " nicht gespeichert", 3);
  }
  Message answer = make_signed_in(token, lifetime, account, db.get_player_highscore(account.username));
  if (const auto rating = db.get_rating(account.username)) add_rating_members(answer, as_rating_row(*rating));
  return answered(std::move(answer), account.username + " angemeldet");
}

AccountAnswer serve_account_request(DatabaseManager& db, const ServerRequest& request) {
  if (request.kind == ServerRequest::Kind::Leaderboard) {
    return answered(make_leaderboard_answer(db.get_top_highscores(request.limit)));
  }
  if (request.kind == ServerRequest::Kind::Ratings) {
    std::vector<RatingRow> rows;
    for (const PlayerRating& rating : db.get_ratings(request.limit)) rows.push_back(as_rating_row(rating));
    return answered(make_ratings_answer(rows));
  }
  // Every kind handled below this point needs a valid token.
  const TokenOwner owner = token_owner(db, request.token);
  if (!owner.refusal.empty()) return refused(owner.refusal, "Anfrage ohne gültige Anmeldung", 5);
  switch (request.kind) {
    case ServerRequest::Kind::Account: return account_of(db, owner.username);
    // Here request.username is the wanted new name, while owner.username is the account being
    // changed.
    case ServerRequest::Kind::ChangeName: return change_name(db, owner.username, request.username);
    case ServerRequest::Kind::ChangePassword: return change_password(db, owner.username, request.password);
    case ServerRequest::Kind::SubmitScore: return submit_score(db, owner.username, request);
    // Register also ends here if it arrives with a valid token, since only sign_in_account handles
    // it.
    default: return refused(server_text::UNKNOWN_REQUEST);
  }
}

}  // namespace wt
