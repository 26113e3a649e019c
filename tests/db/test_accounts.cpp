/*
 * Drives account registration, sign-in, rename and password change through db() and compares the
 * exact German messages players get. Outcomes are checked from two sides: the returned results,
 * and raw SQL on wt_accounts, which shows the stored hash, salt and encrypted password copy. The
 * suite is instantiated for SQLite and MySQL, so an expectation has to hold on both unless it asks
 * is_mysql(). Steps inside a test build on each other, so the order of calls and table rows
 * matters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "data/crypto.h"
#include "db_support.h"

using namespace wt;
using wt::test::BackendTest;

namespace {

// Reads credentials past the account API, so a test can see what was stored and not merely what a
// sign-in returns.
class Accounts : public BackendTest {
 protected:
  // Row of an account: password_hash, salt, password_plain.
  SqlRow credentials(const std::string& name) {
    // The name is compared by the database itself, which on SQLite means exactly, so pass the
    // stored spelling: "Anna", not " anna ".
    const SqlResult r = sql("SELECT password_hash, salt, password_plain FROM wt_accounts WHERE username = ?", {name});
    // A missing account gives an empty row, so asserting a size of 3 before indexing turns it into
    // a readable failure.
    return r.rows.empty() ? SqlRow{} : r.rows.front();
  }
};

// One attempt and its expected outcome, shared by the registration and sign-in tables. The message
// is compared in full, so a changed wording breaks the test.
struct Step {
  const char* name;
  const char* password;
  bool ok;
  const char* message;
};

}  // namespace

// Runs the table on one growing database. The fourth step creates the account that the fifth one
// collides with, so moving rows changes their meaning.
TEST_P(Accounts, RegistrationMessagesInOrder) {
  const Step steps[] = {
      {"ab", "x", false, "Benutzername muss mindestens 3 Zeichen lang sein!"},  // name checked first
      {"  ab ", "geheim", false, "Benutzername muss mindestens 3 Zeichen lang sein!"},
      {"Anna", "ab", false, "Passwort muss mindestens 3 Zeichen lang sein!"},
      {"  Anna  ", "   ", true, "Account 'Anna' erfolgreich erstellt!"},  // spaces count in a password
      {"anna", "geheim", false, "Ein Account mit diesem Benutzernamen existiert bereits!"},
  };
  for (const Step& s : steps) {
    const AccountResult r = db().register_account(s.name, s.password);
    EXPECT_EQ(r.ok, s.ok) << s.name;
    EXPECT_EQ(r.message, s.message) << s.name;
  }
  // Four of the five steps are refused and must leave no row behind; "anna" counts as a duplicate
  // of "Anna" on both backends.
  EXPECT_EQ(count("SELECT username FROM wt_accounts"), 1u);

  const SqlRow row = credentials("Anna");
  ASSERT_EQ(row.size(), 3u);
  // 21 characters of "pbkdf2:sha256:100000$", 32 of salt, one "$" and 64 hex digits of a SHA-256
  // result make 118.
  EXPECT_EQ(row[0].as_text().size(), 118u);
  EXPECT_TRUE(row[2].as_text().starts_with("enc:"));
  // Decrypting with the manager's own key file must give back the three spaces, which proves the
  // password was not trimmed on its way in.
  EXPECT_EQ(decrypt_sensitive_string(row[2].as_text(), db().key_file()), "   ");

  // A name of 70 characters is accepted but stored cut to 64, so the row is found under 64
  // letters.
  const std::string long_name(70, 'L');
  ASSERT_TRUE(db().register_account(long_name, "geheim").ok);
  EXPECT_EQ(count("SELECT username FROM wt_accounts WHERE username = ?", {std::string(64, 'L')}), 1u);
}

// Sign-in trims the name and ignores its case, while the password must match exactly: " ANNA "
// gets in, "Geheim" does not. The greeting uses the spelling stored at registration.
TEST_P(Accounts, SignInMessagesAndRecord) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  const Step steps[] = {
      {"", "geheim", false, "Benutzername und Passwort eingeben!"},
      {"Anna", "", false, "Benutzername und Passwort eingeben!"},
      {"Berta", "geheim", false, "Benutzer existiert nicht!"},
      {"Anna", "Geheim", false, "Falsches Passwort!"},
      {" ANNA ", "geheim", true, "Willkommen, Anna!"},
  };
  for (const Step& s : steps) {
    const LoginResult r = db().login_account(s.name, s.password);
    EXPECT_EQ(r.ok, s.ok) << s.name;
    EXPECT_EQ(r.message, s.message) << s.name;
    // A refused sign-in must carry no account, so callers can't pick up a record from a failed
    // attempt.
    EXPECT_EQ(r.account.has_value(), s.ok) << s.name;
  }
  const LoginResult ok = db().login_account("anna", "geheim");
  ASSERT_TRUE(ok.account);
  EXPECT_EQ(ok.account->username, "Anna");
  EXPECT_EQ(ok.account->password_plain, "geheim");
  EXPECT_EQ(ok.account->games_played, 0);
}

// Plants a row in the old format by raw SQL, since registration writes the new one, then signs in
// once and inspects what that sign-in left in the table.
TEST_P(Accounts, LegacyCredentialsAreUpgradedOnSignIn) {
  // An older version's row: SHA-256 of salt + password and the password in clear.
  sql("INSERT INTO wt_accounts (username, password_plain, password_hash, salt) VALUES (?, ?, ?, ?)",
      {"Oldie", "passwort", "e2e4959cdfb97d240665f73073f3311301a324d1d018fd5f85a137e7087af8c2", "oldsalt"});
  const LoginResult r = db().login_account("Oldie", "passwort");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.account->password_plain, "passwort");

  const SqlRow row = credentials("Oldie");
  ASSERT_EQ(row.size(), 3u);
  EXPECT_TRUE(row[0].as_text().starts_with("pbkdf2:sha256:100000$"));
  EXPECT_EQ(row[0].as_text().size(), 118u);
  EXPECT_EQ(row[1].as_text().size(), 32u);
  // The salt is kept twice, in its own column and inside the hash after the 21-character prefix;
  // both must be the same new value, which replaces the 7-character "oldsalt".
  EXPECT_EQ(row[0].as_text().substr(21, 32), row[1].as_text());
  EXPECT_TRUE(row[2].as_text().starts_with("enc:"));
  // A second sign-in checks the password against the rewritten hash, so an upgrade that locked the
  // player out would fail here.
  EXPECT_TRUE(db().login_account("Oldie", "passwort").ok);
}

// The iteration count is read from the stored hash, here 1000. A hash already in this format stays
// as it is, even though new ones use 100000.
TEST_P(Accounts, OtherIterationCountSignsInWithoutUpgrade) {
  const std::string hash = "pbkdf2:sha256:1000$abc$b7ad2b7ef3a44e17219324ef09a3cf9c761ca1f3c524019b6d370494c7df945b";
  sql("INSERT INTO wt_accounts (username, password_plain, password_hash, salt) VALUES (?, ?, ?, ?)",
      {"Jürgen 🏰", "", hash, "abc"});
  const LoginResult r = db().login_account("Jürgen 🏰", "Jürgen🏰");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.account->password_plain, "Jürgen🏰");  // no copy stored: the typed password
  EXPECT_EQ(credentials("Jürgen 🏰")[0].as_text(), hash);
}

// Sign-in depends on the hash alone, so losing the key costs the readable copy but not the
// account.
TEST_P(Accounts, CopyFromAnotherInstallationReadsEmpty) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  {
    // The inner block closes the stream, which flushes the new key to disk before the manager
    // reads the file again.
    std::ofstream key(db().key_file().primary, std::ios::trunc);
    key << generate_fernet_key();  // as if the row came from another machine
  }
  const auto account = db().get_account("Anna");
  ASSERT_TRUE(account);
  // A copy that can't be decrypted reads as empty text and does not make the lookup fail.
  EXPECT_EQ(account->password_plain, "");
  const LoginResult r = db().login_account("Anna", "geheim");
  ASSERT_TRUE(r.ok);
  // After a successful sign-in the typed password stands in for the unreadable copy.
  EXPECT_EQ(r.account->password_plain, "geheim");
}

// get_account trims the name but leaves case to the database, unlike sign-in, which ignores case
// on both backends. A blank name finds nothing.
TEST_P(Accounts, LookupComparesByTheDatabasesOwnRule) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  EXPECT_FALSE(db().get_account("  "));
  EXPECT_FALSE(db().get_account("Berta"));
  const auto exact = db().get_account(" Anna ");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->password_plain, "geheim");
  // SQLite compares exactly; the MySQL schema's collation ignores case.
  EXPECT_EQ(db().get_account("anna").has_value(), is_mysql());
}

// The refused steps must leave "Anna" untouched, because the last step still renames from that
// name. "ANNA" is refused too: a change of case alone collides with the player's own account.
TEST_P(Accounts, RenameMessagesAndWhatMoves) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  ASSERT_TRUE(db().register_account("Berta", "geheim").ok);
  ASSERT_TRUE(db().save_highscore("Anna", 900, 12.0, 20));
  ASSERT_TRUE(db().record_multiplayer_match("Anna", "Berta", "Anna", 3.0, 2.0));
  const struct {
    const char* from;
    const char* to;
    bool ok;
    const char* message;
  } steps[] = {
      {"Anna", " ab ", false, "Neuer Name muss mind. 3 Zeichen lang sein!"},
      {"Anna", " Anna ", true, "Name unverändert."},
      {"Anna", "ANNA", false, "Dieser Benutzername ist bereits vergeben!"},
      {"Anna", "berta", false, "Dieser Benutzername ist bereits vergeben!"},
      {" Anna ", "Anne-Marie", true, "Benutzername erfolgreich zu 'Anne-Marie' geändert!"},
  };
  for (const auto& s : steps) {
    const AccountResult r = db().change_username(s.from, s.to);
    EXPECT_EQ(r.ok, s.ok) << s.to;
    EXPECT_EQ(r.message, s.message) << s.to;
  }
  EXPECT_TRUE(db().login_account("Anne-Marie", "geheim").ok);
  EXPECT_EQ(db().get_player_highscore("Anne-Marie").score, 900);
  // The leaderboard row moves with the account, so the old name falls back to a score of 0.
  EXPECT_EQ(db().get_player_highscore("Anna").score, 0);
  // Match history is not rewritten: the old name stays as player and winner.
  EXPECT_EQ(count("SELECT id FROM wt_matches WHERE player1 = ? AND winner = ?", {"Anna", "Anna"}), 1u);
}

// player_name is the primary key of the leaderboard, so moving Anna's row onto "Gastspieler"
// collides. The rename has to undo its account part as well, or the two tables would disagree.
TEST_P(Accounts, RenameOntoAnotherLeaderboardRowChangesNothing) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  ASSERT_TRUE(db().save_highscore("Anna", 900, 12.0, 20));
  ASSERT_TRUE(db().save_highscore("Gastspieler", 100, 1.0, 3));  // a leaderboard name without account
  const AccountResult r = db().change_username("Anna", "Gastspieler");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.starts_with("Fehler bei Namensänderung: ")) << r.message;
  // The account keeps its name, so the account and its leaderboard row still match.
  EXPECT_TRUE(db().get_account("Anna"));
  EXPECT_EQ(db().get_player_highscore("Anna").score, 900);
}

TEST_P(Accounts, PasswordChange) {
  ASSERT_TRUE(db().register_account("Anna", "geheim").ok);
  const AccountResult short_pw = db().change_password("Anna", "ab");
  EXPECT_FALSE(short_pw.ok);
  EXPECT_EQ(short_pw.message, "Passwort muss mind. 3 Zeichen lang sein!");

  const AccountResult changed = db().change_password(" Anna ", "neues Passwort");
  EXPECT_TRUE(changed.ok);
  EXPECT_EQ(changed.message, "Passwort erfolgreich geändert!");
  // The old password must stop working, which shows the hash was replaced and not merely the copy.
  EXPECT_EQ(db().login_account("Anna", "geheim").message, "Falsches Passwort!");
  const LoginResult r = db().login_account("Anna", "neues Passwort");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.account->password_plain, "neues Passwort");

  EXPECT_TRUE(db().change_password("Niemand", "egal123").ok);  // no such account: nothing changes
  EXPECT_EQ(count("SELECT username FROM wt_accounts"), 1u);

  // This call changes the readable copy and leaves the hash alone, so the earlier password still
  // signs in afterwards.
  db().update_account_password_plain("Anna", "nur die Kopie");
  EXPECT_EQ(db().get_account("Anna")->password_plain, "nur die Kopie");
  EXPECT_TRUE(db().login_account("Anna", "neues Passwort").ok);
}

// Quotes, semicolons, wildcards, a backslash and emoji have to pass through registration, sign-in
// and the leaderboard as plain data. A name that ended its SQL string early would break a step
// here or the row count at the end.
TEST_P(Accounts, HostileNamesAreStoredAndFoundUnchanged) {
  for (const char* name : {"O'Brien\"; DROP TABLE wt_accounts;--", "Jürgen 🏰", "a%_\\b", "Zoë ⛄ ✓"}) {
    SCOPED_TRACE(name);
    const AccountResult reg = db().register_account(name, "geh'eim;");
    ASSERT_TRUE(reg.ok) << reg.message;
    const LoginResult r = db().login_account(name, "geh'eim;");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.account->username, name);
    ASSERT_TRUE(db().save_highscore(name, 10, 1.5, 2));
    EXPECT_EQ(db().get_player_highscore(name).score, 10);
  }
  EXPECT_EQ(count("SELECT username FROM wt_accounts"), 4u);
  // With LIKE, "a%" would match the stored name "a%_\b"; an equality test finds nothing.
  EXPECT_FALSE(db().get_account("a%"));  // no pattern matching anywhere
}

// Without this line the TEST_P bodies would have no backend to run on. A further backend is added
// to the value list.
INSTANTIATE_TEST_SUITE_P(Backends, Accounts, ::testing::Values(Backend::SQLite, Backend::MySQL),
                         wt::test::backend_param_name);
