// The player's records through a game server, against a scripted server that
// answers each request line as the protocol says: what the game sends, when it
// sends its token, and how refusals and silence reach the screens.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "net/game_server_protocol.h"
#include "ui/auth.h"
#include "ui/game_server_services.h"

namespace wt {
namespace {

const std::string TOKEN_A(64, 'a'), TOKEN_B(64, 'b');

Message signed_in(const std::string& token, const std::string& name) {
  return {{"type", "SIGNED_IN"}, {"token", token}, {"expires_in", 43200}, {"username", name},
          {"best_height", 4.5},  {"games_played", 2}};
}
Message refusal(std::string_view text) { return {{"type", "ERROR"}, {"msg", text}}; }
Message done(const std::string& message, const std::string& name = {}) {
  return {{"type", "DONE"}, {"message", message}, {"username", name}};
}

// Answers in order; every request is kept. No answer left: out of reach.
struct ScriptedServer {
  std::deque<Message> answers;
  std::vector<Message> asked;
  GameServerServices services{[this](const Message& request) {
    asked.push_back(request);
    if (answers.empty()) return GameServerAnswer{std::nullopt, "Spielserver nicht erreichbar.", true};
    GameServerAnswer answer{answers.front(), {}, false};
    answers.pop_front();
    return answer;
  }};
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const Message& m : asked) out.push_back(message_type(m));
    return out;
  }
};

TEST(GameServerServices, ARegistrationSignsInOnceAndItsTokenGoesWithEachRequest) {
  ScriptedServer server;
  server.answers = {signed_in(TOKEN_A, "Anna"),
                    {{"type", "ACCOUNT"}, {"username", "Anna"}, {"best_score", 900}, {"best_score_height", 12.0}},
                    done(""),
                    {{"type", "ACCOUNT"}, {"username", "Anna"}, {"games_played", 3}}};
  const AuthOutcome outcome =
      submit_auth(AuthMode::Register, " Anna ", "geheim", "geheim", AccountService::of(server.services));
  ASSERT_TRUE(outcome.signed_in) << outcome.message;
  EXPECT_EQ(outcome.signed_in->player_name, "Anna");
  EXPECT_EQ(outcome.signed_in->account.password_plain, "geheim");  // this sign-in's, for "Anzeigen"
  EXPECT_EQ(server.services.room_token(), TOKEN_A);

  EXPECT_EQ(server.services.get_player_highscore("Anna").height_blocks, 12.0);
  EXPECT_EQ(server.services.save_solo_result("Anna", {950, 12.5, 21, 64.5}), "");
  const std::optional<AccountRecord> account = server.services.get_account("Anna");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->games_played, 3);
  EXPECT_EQ(account->password_plain, "geheim");

  EXPECT_EQ(server.types(), (std::vector<std::string>{"REGISTER", "ACCOUNT", "SUBMIT_SCORE", "ACCOUNT"}));
  for (std::size_t i = 1; i < server.asked.size(); ++i) EXPECT_EQ(server.asked[i]["token"], TOKEN_A);
  const Message& submitted = server.asked[2];
  EXPECT_EQ(submitted["mode"], "Solo");
  EXPECT_EQ(submitted["score"], 950);
  EXPECT_EQ(submitted["seconds"], 64.5);

  // Signed out (or another name): nothing of the account is asked or sent.
  server.services.sign_out();
  EXPECT_EQ(server.services.room_token(), "");
  EXPECT_FALSE(server.services.get_account("Anna"));
  EXPECT_EQ(server.services.save_solo_result("Anna", {1, 1.0, 1, 5.0}), "");  // a guest's goes nowhere
  EXPECT_EQ(server.services.get_player_highscore("Gast").height_blocks, 0.0);
  EXPECT_EQ(server.asked.size(), 4u);
}

TEST(GameServerServices, AnExpiredTokenIsRenewedOnceWithThisSignInsPassword) {
  ScriptedServer server;
  server.answers = {signed_in(TOKEN_A, "Anna"), refusal(server_text::SIGN_IN_EXPIRED), signed_in(TOKEN_B, "Anna"),
                    done("Benutzername erfolgreich zu 'Berta' geändert!", "Berta")};
  ASSERT_TRUE(server.services.login_account("anna", "geheim").ok);
  const AccountResult renamed = server.services.change_username("Anna", "Berta");
  EXPECT_TRUE(renamed.ok);
  EXPECT_EQ(renamed.message, "Benutzername erfolgreich zu 'Berta' geändert!");
  EXPECT_EQ(server.types(), (std::vector<std::string>{"SIGN_IN", "CHANGE_NAME", "SIGN_IN", "CHANGE_NAME"}));
  EXPECT_EQ(server.asked[2]["password"], "geheim");
  EXPECT_EQ(server.asked[3]["token"], TOKEN_B);
  EXPECT_EQ(server.services.room_token(), TOKEN_B);
  // The account goes on under its new name.
  server.answers = {done("Passwort erfolgreich geändert!")};
  EXPECT_TRUE(server.services.change_password("Berta", "neu123").ok);
  server.answers = {{{"type", "ACCOUNT"}, {"username", "Berta"}}};
  EXPECT_EQ(server.services.get_account("Berta")->password_plain, "neu123");

  // Refused again after the renewal: the player is asked to sign in anew.
  server.answers = {refusal(server_text::SIGN_IN_EXPIRED), refusal("Falsches Passwort!")};
  const AccountResult stale = server.services.change_password("Berta", "x1y2z3");
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.message, server_text::SIGN_IN_EXPIRED);
}

TEST(GameServerServices, RefusalsSilenceAndOddAnswersReadAsMessages) {
  struct Case {
    const char* what;
    std::deque<Message> answers;  // after the sign-in
    std::string message;
  };
  const Case cases[] = {
      {"the account code's refusal", {refusal("Dieser Benutzername ist bereits vergeben!")},
       "Dieser Benutzername ist bereits vergeben!"},
      {"out of reach", {}, "Spielserver nicht erreichbar."},
      {"an answer of another kind", {{{"type", "LEADERBOARD"}, {"rows", Message::array()}}},
       "Der Spielserver hat unverständlich geantwortet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server;
    server.answers = {signed_in(TOKEN_A, "Anna")};
    ASSERT_TRUE(server.services.login_account("Anna", "geheim").ok);
    server.answers = c.answers;
    const AccountResult r = server.services.change_username("Anna", "Berta");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(server.services.room_token(), TOKEN_A);  // still signed in as before
  }
  // A solo result the server refuses, or cannot take: the player is told why.
  ScriptedServer refusing;
  refusing.answers = {signed_in(TOKEN_A, "Anna"), refusal(server_text::REPEATED_SCORE)};
  ASSERT_TRUE(refusing.services.login_account("Anna", "geheim").ok);
  EXPECT_EQ(refusing.services.save_solo_result("Anna", {950, 12.5, 21, 64.5}), server_text::REPEATED_SCORE);
  EXPECT_EQ(refusing.services.save_solo_result("Anna", {950, 12.5, 21, 64.5}), "Spielserver nicht erreichbar.");

  ScriptedServer nobody;
  const LoginResult login = nobody.services.login_account("Anna", "geheim");
  EXPECT_FALSE(login.ok);
  EXPECT_EQ(login.message, "Spielserver nicht erreichbar.");
  EXPECT_TRUE(nobody.services.get_top_highscores(10).empty());
  EXPECT_EQ(nobody.services.highscores_error(), "Spielserver nicht erreichbar.");  // not "no scores yet"
  nobody.answers = {{{"type", "LEADERBOARD"}, {"rows", Message::array()}}};
  EXPECT_TRUE(nobody.services.get_top_highscores(10).empty());
  EXPECT_EQ(nobody.services.highscores_error(), "");
  // A sign-in answer without a usable token signs nobody in.
  nobody.answers = {{{"type", "SIGNED_IN"}, {"token", "kurz"}, {"username", "Anna"}}};
  EXPECT_FALSE(nobody.services.login_account("Anna", "geheim").ok);
  EXPECT_EQ(nobody.services.room_token(), "");
}

}  // namespace
}  // namespace wt
