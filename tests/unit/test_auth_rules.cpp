/*
 * Tests what submit_auth does with typed names and passwords, and the captions of both modes. A
 * test sets the fake's answers, hands its service() to submit_auth and then checks the outcome and
 * the recorded calls. The call list shows which operations ran, in what order and with which
 * arguments.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/auth.h"

using namespace wt;

namespace {
// Account operations that record their calls and answer as configured.
struct FakeAccounts {
  // One entry per call, as "login name|password"; the bar shows where the name ends, so stray
  // spaces can be seen.
  std::vector<std::string> calls;
  AccountResult register_result{true, "Account 'x' erfolgreich erstellt!"};
  LoginResult login_result;

  // Both functions hold this fake's address and read the answer when they are called, so the fake
  // must outlive the service.
  AccountService service() {
    return {[this](const std::string& n, const std::string& p) {
              calls.push_back("login " + n + "|" + p);
              return login_result;
            },
            [this](const std::string& n, const std::string& p) {
              calls.push_back("register " + n + "|" + p);
              return register_result;
            }};
  }
};

LoginResult welcome(const std::string& stored_name) {
  AccountRecord account;
  account.username = stored_name;
  account.password_plain = "geheim";
  account.best_height = 7.5;
  return {true, "Willkommen, " + stored_name + "!", account};
}
}  // namespace

TEST(AuthRules, CaptionsPerMode) {
  EXPECT_EQ(auth_texts(AuthMode::Login).title, "Wimzel Towers Login");
  EXPECT_EQ(auth_texts(AuthMode::Login).submit, "Einloggen");
  EXPECT_EQ(auth_texts(AuthMode::Login).switch_caption, "Neuen Account erstellen");
  EXPECT_EQ(auth_texts(AuthMode::Register).title, "Account erstellen");
  EXPECT_EQ(auth_texts(AuthMode::Register).switch_caption, "Bereits registriert? Zum Login");
}

TEST(AuthRules, LoginTrimsTheNameNotThePasswordAndTakesTheStoredName) {
  FakeAccounts fake;
  fake.login_result = welcome("Turmbauer");
  // The fourth argument is the repeated password; it differs from the third here, and in login
  // mode that does not matter.
  const AuthOutcome out = submit_auth(AuthMode::Login, "  tURMBAUER \t", " pw ", "ignored", fake.service());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"login tURMBAUER| pw "}));
  ASSERT_TRUE(out.signed_in);
  // Typed in another letter case: the game goes on under the stored name.
  EXPECT_EQ(out.signed_in->player_name, "Turmbauer");
  // Only welcome() sets 7.5, so the record must come from the login answer and not from the input.
  EXPECT_EQ(out.signed_in->account.best_height, 7.5);
}

TEST(AuthRules, FailedLoginShowsTheAccountMessage) {
  FakeAccounts fake;
  fake.login_result = {false, "Benutzername und Passwort eingeben!", std::nullopt};
  const AuthOutcome out = submit_auth(AuthMode::Login, "abc", "", "", fake.service());
  EXPECT_FALSE(out.signed_in);
  EXPECT_EQ(out.message, "Benutzername und Passwort eingeben!");
}

TEST(AuthRules, RegistrationChecksThePasswordsFirstThenTheAccountOperation) {
  {
    // Different passwords: no database call at all, whatever else is wrong.
    FakeAccounts fake;
    const AuthOutcome out = submit_auth(AuthMode::Register, "ab", "xy", "xyz", fake.service());
    EXPECT_EQ(out.message, "Passwörter stimmen nicht überein!");
    EXPECT_TRUE(fake.calls.empty());
  }
  {
    // Equal passwords reach the account operation; its message is shown and
    // nobody is signed in.
    FakeAccounts fake;
    fake.register_result = {false, "Passwort muss mindestens 3 Zeichen lang sein!"};
    const AuthOutcome out = submit_auth(AuthMode::Register, " neu ", "ab", "ab", fake.service());
    EXPECT_EQ(out.message, "Passwort muss mindestens 3 Zeichen lang sein!");
    // No login entry follows: a refused registration ends there.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"register neu|ab"}));
    EXPECT_FALSE(out.signed_in);
  }
}

TEST(AuthRules, RegistrationSignsInAtOnce) {
  FakeAccounts fake;
  fake.login_result = welcome("Neu");
  const AuthOutcome out = submit_auth(AuthMode::Register, "Neu", "pw1", "pw1", fake.service());
  // One submit makes two calls in this order, since the account has to exist before it can be
  // logged in to.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"register Neu|pw1", "login Neu|pw1"}));
  ASSERT_TRUE(out.signed_in);
  EXPECT_EQ(out.signed_in->player_name, "Neu");
  EXPECT_TRUE(out.message.empty());  // the registration's own success text is not shown

  // Should that sign-in fail, the game goes on with what was typed.
  FakeAccounts broken;
  // register_result keeps its default success, so only the second step fails; the account is then
  // made from the trimmed name and the typed password.
  broken.login_result = {false, "Datenbank nicht erreichbar!", std::nullopt};
  const AuthOutcome typed = submit_auth(AuthMode::Register, " Neu ", "pw1", "pw1", broken.service());
  ASSERT_TRUE(typed.signed_in);
  EXPECT_EQ(typed.signed_in->player_name, "Neu");
  EXPECT_EQ(typed.signed_in->account.username, "Neu");
  EXPECT_EQ(typed.signed_in->account.password_plain, "pw1");
  EXPECT_EQ(typed.signed_in->account.games_played, 0);
}
