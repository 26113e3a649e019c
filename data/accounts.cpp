// Account operations of the database: registration, sign-in with the upgrade of old
// credentials, renaming, password change and lookup. Hashing runs before a session
// is opened, so no SQLite lock is held during the 100000 PBKDF2 rounds.
#include "data/accounts.h"

#include "core/translation.h"
#include "core/utf8.h"
#include "data/database.h"
#include "data/sql_session.h"
#include "data/text_rules.h"

namespace wt {

namespace {

// Kept in German and translated in no_session or login_account, so the message follows the
// language chosen at that moment.
constexpr const char* UNREACHABLE = tr_noop("Datenbank nicht erreichbar!");

// Columns of an account record, in the order account_from_row reads them.
constexpr std::string_view ACCOUNT_COLUMNS =
    "username, password_plain, best_height, total_score, games_played, wins, password_hash, salt";

// The indices rely on the order of ACCOUNT_COLUMNS. The password comes in separately because
// row[1] holds the stored form, which callers replace with readable text.
AccountRecord account_from_row(const SqlRow& row, std::string password_plain) {
  AccountRecord a;
  a.username = row[0].as_text();
  a.password_plain = std::move(password_plain);
  a.best_height = row[2].as_real();
  a.total_score = row[3].as_int32();
  a.games_played = row[4].as_int32();
  a.wins = row[5].as_int32();
  return a;
}

// The condition becomes part of the SQL itself, so it must be fixed text with a ? for each value;
// the values are bound when the query runs.
std::string account_query(std::string_view where) {
  return "SELECT " + std::string(ACCOUNT_COLUMNS) + " FROM wt_accounts WHERE " + std::string(where) + " LIMIT 1";
}

// Lowering both sides makes names that differ in case collide: with "Anna" registered, "anna" is
// taken.
constexpr std::string_view NAME_TAKEN_QUERY = "SELECT 1 FROM wt_accounts WHERE LOWER(username) = LOWER(?) LIMIT 1";

// format: a German text with the placeholder {error}.
AccountResult failed(const char* format, const std::string& error) { return {false, trf(format, {error})}; }

// The failure result of an operation that got no session, else none.
std::optional<AccountResult> no_session(const SessionOpen& open, const char* error_prefix) {
  // An empty return guarantees that open.session is set, which is what lets callers dereference it
  // straight afterwards.
  if (open.unreachable) return AccountResult{false, tr(UNREACHABLE)};
  if (!open.session) return failed(error_prefix, open.error);
  return std::nullopt;
}

}  // namespace

// Checks the input, prepares hash, copy and timestamp, then looks for the name and inserts the row
// in one session. Each way out carries a message already in the player's language.
AccountResult DatabaseManager::register_account(std::string_view username, std::string_view password) {
  constexpr const char* error_prefix = tr_noop("Fehler bei Registrierung: {error}");
  const std::string name = clean_name(username, MAX_USERNAME_LENGTH);
  // The length is that of the cleaned name and counts characters, not bytes, so "Jür" with its
  // four bytes has exactly three. The password is measured as typed.
  if (utf8::length(name) < MIN_USERNAME_LENGTH) return {false, tr("Benutzername muss mindestens 3 Zeichen lang sein!")};
  if (utf8::length(password) < MIN_PASSWORD_LENGTH) return {false, tr("Passwort muss mindestens 3 Zeichen lang sein!")};
  const PasswordHash hash = hash_password(password);
  const std::string copy = _password_copy(password);
  const std::string now = local_time_now_text();
  // An empty hash is how hash_password reports failure; going on would store an account without a
  // usable credential.
  if (hash.hash.empty()) return failed(error_prefix, tr("keine Zufallszahlen verfügbar"));

  SessionOpen open = _open_session(TxMode::Write);
  if (auto failure = no_session(open, error_prefix)) return *failure;
  SqlSession& s = *open.session;
  const SqlResult taken = s.run(NAME_TAKEN_QUERY, {name});
  if (!taken.ok) return failed(error_prefix, taken.error);
  if (!taken.rows.empty()) return {false, tr("Ein Account mit diesem Benutzernamen existiert bereits!")};
  SqlResult r = s.run(
      "INSERT INTO wt_accounts (username, password_plain, password_hash, salt, created_at) VALUES (?, ?, ?, ?, ?)",
      {name, copy, hash.hash, hash.salt, now});
  // r takes over the commit's result, so the check below reports whichever of the two steps
  // failed.
  if (r.ok) r = s.commit();
  if (!r.ok) return failed(error_prefix, r.error);
  return {true, trf("Account '{name}' erfolgreich erstellt!", {name})};
}

// Finds the account regardless of case, verifies the password outside the session, and renews
// outdated credentials while the clear password is at hand. The account record is filled on
// success alone.
LoginResult DatabaseManager::login_account(std::string_view username, std::string_view password) {
  const std::string name = clean_name(username, MAX_USERNAME_LENGTH);
  if (name.empty() || password.empty()) return {false, tr("Benutzername und Passwort eingeben!"), std::nullopt};
  // Declared outside the block so the fetched row outlives the session.
  SqlResult found;
  {
    SessionOpen open = _open_session(TxMode::Read);
    if (open.unreachable) return {false, tr(UNREACHABLE), std::nullopt};
    if (!open.session) return {false, trf("Login-Fehler: {error}", {open.error}), std::nullopt};
    found = open.session->run(account_query("LOWER(username) = LOWER(?)"), {name});
  }  // the SQLite file is closed again before the password is checked
  if (!found.ok) return {false, trf("Login-Fehler: {error}", {found.error}), std::nullopt};
  if (found.rows.empty()) return {false, tr("Benutzer existiert nicht!"), std::nullopt};
  const SqlRow& row = found.rows.front();
  // Typing "anna" may find "Anna". The stored spelling is used from here on, because the upgrade's
  // UPDATE compares names exactly.
  const std::string stored_name = row[0].as_text();
  const std::string copy = row[1].as_text();
  const PasswordCheck check = verify_password(row[6].as_text(), row[7].as_text(), password);
  if (!check.is_valid) return {false, tr("Falsches Passwort!"), std::nullopt};

  // Without a stored copy, the password just verified serves as the readable one.
  std::string clear = copy.empty() ? std::string(password) : decrypt_sensitive_string(copy, key_file());
  // Old hashes, a clear copy from before encryption, or any copy where none is kept.
  const bool copy_to_mend =
      !copy.empty() && (!copy.starts_with(ENCRYPTED_PREFIX) || !settings_.keep_password_copies);
  if (check.needs_upgrade || copy_to_mend) {
    // Hash, salt and copy are all rewritten together, even if just one of them was outdated. The
    // outcome is not returned, so the sign-in does not depend on it.
    _upgrade_account_security(stored_name, password);
  }
  // Covers a stored copy that decrypts to nothing.
  if (clear.empty()) clear = std::string(password);
  // The figures come from the row read before any upgrade, which changes credentials and no
  // statistics.
  return {true, trf("Willkommen, {name}!", {stored_name}), account_from_row(row, std::move(clear))};
}

// Where copies are switched off, the empty result is written to password_plain and so erases an
// older copy; login_account reads it as no copy present.
std::string DatabaseManager::_password_copy(std::string_view password) const {
  return settings_.keep_password_copies ? encrypt_sensitive_string(password, key_file()) : std::string();
}

// Expects a password that has already been verified and the name as stored, since the WHERE clause
// matches exactly.
void DatabaseManager::_upgrade_account_security(const std::string& username, std::string_view password) {
  const PasswordHash hash = hash_password(password);
  const std::string copy = _password_copy(password);
  // Without a new hash the old credentials stay in place and keep working.
  if (hash.hash.empty()) return;
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return;  // the sign-in succeeds all the same
  // A hash is valid only with its own salt, so both change in a single statement.
  if (open.session->run("UPDATE wt_accounts SET password_hash = ?, salt = ?, password_plain = ? WHERE username = ?",
                        {hash.hash, hash.salt, copy, username})
          .ok) {
    open.session->commit();
  }
}

AccountResult DatabaseManager::change_username(std::string_view old_username, std::string_view new_username) {
  // Leaves the names in wt_sessions as they are; the variant with the flag set renames them too.
  return _change_username(old_username, new_username, /*with_sessions=*/false);
}

AccountResult DatabaseManager::_change_username(std::string_view old_username, std::string_view new_username,
                                                bool with_sessions) {
  constexpr const char* error_prefix = tr_noop("Fehler bei Namensänderung: {error}");
  // The old name is trimmed and then compared exactly in the updates below, so it must have the
  // stored spelling.
  const std::string old_name = utf8::trim(old_username);
  const std::string new_name = clean_name(new_username, MAX_USERNAME_LENGTH);
  if (utf8::length(new_name) < MIN_USERNAME_LENGTH) return {false, tr("Neuer Name muss mind. 3 Zeichen lang sein!")};
  // Without this exit the query for taken names would find the player's own row and refuse the
  // unchanged name.
  if (new_name == old_name) return {true, tr("Name unverändert.")};

  // One transaction on both backends: the account and its leaderboard row are
  // renamed together or not at all.
  SessionOpen open = _open_session(TxMode::Atomic);
  if (auto failure = no_session(open, error_prefix)) return *failure;
  SqlSession& s = *open.session;
  // Asked inside the transaction that also does the renaming, not in a session of its own.
  const SqlResult taken = s.run(NAME_TAKEN_QUERY, {new_name});
  if (!taken.ok) return failed(error_prefix, taken.error);
  if (!taken.rows.empty()) return {false, tr("Dieser Benutzername ist bereits vergeben!")};
  SqlResult r = s.run("UPDATE wt_accounts SET username = ? WHERE username = ?", {new_name, old_name});
  if (r.ok) r = s.run("UPDATE wt_highscores SET player_name = ? WHERE player_name = ?", {new_name, old_name});
  // The battle rating goes with the name (a database without the table, one the
  // game could not create it in, renames all the same).
  if (r.ok) s.run("UPDATE wt_ratings SET username = ? WHERE username = ?", {new_name, old_name});
  // Unlike the rating update, a failure here lands in r, so the commit is skipped and the old name
  // stays everywhere.
  if (r.ok && with_sessions) r = s.run("UPDATE wt_sessions SET username = ? WHERE username = ?", {new_name, old_name});
  if (r.ok) r = s.commit();
  if (!r.ok) return failed(error_prefix, r.error);
  return {true, trf("Benutzername erfolgreich zu '{new}' geändert!", {new_name})};
}

AccountResult DatabaseManager::change_password(std::string_view username, std::string_view new_password) {
  constexpr const char* error_prefix = tr_noop("Fehler bei Passwortänderung: {error}");
  const std::string name = utf8::trim(username);
  if (utf8::length(new_password) < MIN_PASSWORD_LENGTH) return {false, tr("Passwort muss mind. 3 Zeichen lang sein!")};
  const PasswordHash hash = hash_password(new_password);
  const std::string copy = _password_copy(new_password);
  if (hash.hash.empty()) return failed(error_prefix, tr("keine Zufallszahlen verfügbar"));

  SessionOpen open = _open_session(TxMode::Write);
  if (auto failure = no_session(open, error_prefix)) return *failure;
  // Copy, hash and salt change in one statement, so the readable copy and the hash describe the
  // same password.
  SqlResult r = open.session->run(
      "UPDATE wt_accounts SET password_plain = ?, password_hash = ?, salt = ? WHERE username = ?",
      {copy, hash.hash, hash.salt, name});
  if (r.ok) r = open.session->commit();
  if (!r.ok) return failed(error_prefix, r.error);
  return {true, tr("Passwort erfolgreich geändert!")};
}

// Replaces the readable copy alone. The hash stays, so this does not change which password signs
// in, and failures are silent.
void DatabaseManager::update_account_password_plain(std::string_view username, std::string_view password) {
  const std::string name = utf8::trim(username);
  const std::string copy = _password_copy(password);
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return;
  if (open.session->run("UPDATE wt_accounts SET password_plain = ? WHERE username = ?", {copy, name}).ok) {
    open.session->commit();
  }
}

// Matches the trimmed name exactly, unlike the sign-in. An empty result covers an empty name, a
// failed session or query, and an unknown account alike, so callers cannot tell these apart.
std::optional<AccountRecord> DatabaseManager::get_account(std::string_view username) {
  const std::string name = utf8::trim(username);
  if (name.empty()) return std::nullopt;
  SqlResult found;
  {
    SessionOpen open = _open_session(TxMode::Read);
    if (!open.session) return std::nullopt;
    found = open.session->run(account_query("username = ?"), {name});
  }
  if (!found.ok || found.rows.empty()) return std::nullopt;
  const SqlRow& row = found.rows.front();
  // Decryption happens after the block above has closed the session; the row stays valid because
  // found owns it.
  return account_from_row(row, decrypt_sensitive_string(row[1].as_text(), key_file()));
}

}  // namespace wt
