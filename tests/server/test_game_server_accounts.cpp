// Accounts through the game server, met as a game (or a hostile client) meets
// them: sign-in and registration over TLS, the limits on guessing, and the
// token a signed-in game shows on its later connections.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "data/accounts.h"
#include "data/sql_session.h"
#include "db/db_support.h"
#include "e2e/child_process.h"
#include "net/game_server_protocol.h"
#include "net/net_fixtures.h"
#include "server/least_grants.h"
#include "server/server_process.h"
#include "server/sign_in_limits.h"
#include "support/temp_dir.h"

namespace wt::test {
namespace {

using namespace std::chrono_literals;

std::string text_member(const Message& message, const char* name) {
  const auto it = message.find(name);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The one answer to a first line outside rooms; the server closes after it.
Message answer_of(const ServerProcess& server, const Message& first_line) {
  auto game = server.connect();
  if (!game) return {};
  game->send(first_line);
  Message answer = game->next(10s).value_or(Message{});
  EXPECT_TRUE(game->closed_by_peer()) << "one answer, then the connection ends";
  return answer;
}

// Rows of a table of an accounts file.
std::int64_t rows_in(const std::string& file, const std::string& table) {
  SessionOpen open = open_sqlite_session(file, TxMode::Read, 1000);
  if (!open.session) return -1;
  const SqlResult r = open.session->run("SELECT COUNT(*) FROM " + table);
  return r.ok && !r.rows.empty() ? r.rows[0][0].as_int() : -1;
}

class AccountServer {
 public:
  // Accounts in a file of a temporary folder, or with `env` in the database it names.
  explicit AccountServer(std::vector<std::string> extra = {}, std::vector<std::string> env = {})
      : extra_(env.empty() ? with_file(std::move(extra)) : std::move(extra)), env_(std::move(env)),
        server_(extra_, env_) {}
  const ServerProcess& server() const { return server_; }
  // The accounts file ("" with a database).
  const std::string& file() const { return file_; }
  // One more server process on the same accounts.
  std::unique_ptr<ServerProcess> another_process() const { return std::make_unique<ServerProcess>(extra_, env_); }

  Message answer(const Message& first_line) const { return answer_of(server_, first_line); }
  // The one answer to a SIGN_IN or REGISTER.
  Message ask(std::string_view type, std::string_view name, std::string_view password) const {
    return answer(make_account_request(type, name, password));
  }
  // The token of a sign-in that must succeed.
  std::string token(std::string_view type, std::string_view name, std::string_view password) const {
    const Message answer = ask(type, name, password);
    EXPECT_EQ(message_type(answer), msg::SIGNED_IN) << answer.dump();
    return text_member(answer, "token");
  }
  // The account a token stands for now (none when refused).
  std::optional<AccountView> account(std::string_view token) const {
    return read_account_answer(answer(make_account_query(token)));
  }
  // What the server answers a quick match with this token ("" for a guest).
  Message quick_match(std::string_view token) const {
    auto game = server_.connect();
    if (!game) return {};
    game->send(with_token(make_quick_match(MODE_SURVIVAL), token));
    return game->next().value_or(Message{});
  }

 private:
  std::vector<std::string> with_file(std::vector<std::string> extra) {
    file_ = dir_.file("accounts.db");
    extra.insert(extra.end(), {"--accounts-file", file_});
    return extra;
  }
  TempDir dir_;  // before the server, which writes into it
  std::string file_;
  std::vector<std::string> extra_, env_;
  ServerProcess server_;
};

TEST(GameServerAccounts, PasswordsAreCheckedAndHostileNamesStayData) {
  AccountServer accounts;
  ASSERT_GT(accounts.server().port(), 0) << accounts.server().log();
  const std::string sql_name = "Robert'); DROP TABLE wt_accounts;--";
  const std::string long_name(10 * 1024, 'x');
  struct Case {
    const char* what;
    std::string_view type;
    std::string name, password;
    std::string answer;  // the stored name when signed in, else the ERROR text
    bool signed_in;
  };
  const Case cases[] = {
      {"registration", msg::REGISTER, "Anna", "geheim1", "Anna", true},
      {"right password, other case of the name", msg::SIGN_IN, "anna", "geheim1", "Anna", true},
      {"wrong password", msg::SIGN_IN, "Anna", "geheim2", "Falsches Passwort!", false},
      {"unknown name", msg::SIGN_IN, "Bert", "geheim1", "Benutzer existiert nicht!", false},
      {"name taken", msg::REGISTER, "ANNA", "anders1", "Ein Account mit diesem Benutzernamen existiert bereits!", false},
      {"SQL in the name", msg::REGISTER, sql_name, "x'--", sql_name, true},
      {"SQL name signs in", msg::SIGN_IN, sql_name, "x'--", sql_name, true},
      {"a 10 KB name is cut", msg::REGISTER, long_name, "geheim1", std::string(MAX_USERNAME_LENGTH, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Message answer = accounts.ask(c.type, c.name, c.password);
    if (c.signed_in) {
      ASSERT_EQ(message_type(answer), msg::SIGNED_IN) << answer.dump();
      EXPECT_EQ(text_member(answer, "username"), c.answer);
      EXPECT_TRUE(is_token_text(text_member(answer, "token")));
      EXPECT_FALSE(answer.contains("password_plain")) << "the server never hands out a password";
    } else {
      EXPECT_EQ(message_type(answer), msg::ERROR_MESSAGE) << answer.dump();
      EXPECT_EQ(text_member(answer, "msg"), c.answer);
    }
  }
  EXPECT_EQ(accounts.server().log().find("geheim"), std::string::npos) << "no password in the log";
}

TEST(GameServerAccounts, GuessingIsStoppedPerAccountAndPerAddressWithTheWait) {
  AccountServer accounts;
  ASSERT_GT(accounts.server().port(), 0) << accounts.server().log();
  accounts.token(msg::REGISTER, "Anna", "geheim1");
  for (int i = 0; i < SignInLimits::ACCOUNT_FAILURES; ++i) {
    EXPECT_EQ(text_member(accounts.ask(msg::SIGN_IN, "Anna", "rate" + std::to_string(i)), "msg"), "Falsches Passwort!");
  }
  // Now even the right password waits, under any spelling of the name.
  EXPECT_EQ(text_member(accounts.ask(msg::SIGN_IN, "ANNA", "geheim1"), "msg"),
            "Zu viele Anmeldeversuche. Bitte warte 15 Minuten.");
  // Another account from the same address until the address's minute is full.
  const int counted = 1 + SignInLimits::ACCOUNT_FAILURES;
  for (int i = counted; i < SignInLimits::ADDRESS_ATTEMPTS; ++i) {
    EXPECT_EQ(text_member(accounts.ask(msg::SIGN_IN, "Bert", "x"), "msg"), "Benutzer existiert nicht!");
  }
  const std::string refused = text_member(accounts.ask(msg::SIGN_IN, "Carla", "x"), "msg");
  EXPECT_TRUE(refused.starts_with("Zu viele Anmeldeversuche. Bitte warte ")) << refused;
  EXPECT_TRUE(refused.ends_with(" Sekunden.") || refused.ends_with(" Sekunde.")) << refused;
}

TEST(GameServerAccounts, RoomsTakeAValidTokenOrAGuestAndRefuseAnyOther) {
  AccountServer accounts({"--token-lifetime", "2"});
  ASSERT_GT(accounts.server().port(), 0) << accounts.server().log();
  const std::string anna = accounts.token(msg::REGISTER, "Anna", "geheim1");
  // The server knows who is who once two are paired.
  {
    auto first = accounts.server().connect();
    auto second = accounts.server().connect();
    ASSERT_TRUE(first && second);
    first->send(with_token(make_quick_match(MODE_RACE), anna));
    ASSERT_EQ(message_type(first->next().value_or(Message{})), msg::QUEUED);
    second->send(make_quick_match(MODE_RACE));
    ASSERT_TRUE(first->next_of_type(msg::MATCHED));
    EXPECT_TRUE(wait_until(
        [&] { return accounts.server().log().find("Anna (127.0.0.1) gegen Gast") != std::string::npos; }, 5s))
        << accounts.server().log();
  }
  const std::string forged(TOKEN_HEX_DIGITS, 'a');
  struct Case {
    const char* what;
    std::string token;
    bool accepted;  // queued or matched with one of the others
  };
  const Case cases[] = {
      {"signed in", anna, true},
      {"a guest", "", true},
      {"forged", forged, false},
      {"not a token at all", "' OR 1=1 --", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Message answer = accounts.quick_match(c.token);
    if (c.accepted) {
      EXPECT_NE(message_type(answer), msg::ERROR_MESSAGE) << answer.dump();
    } else {
      EXPECT_EQ(text_member(answer, "msg"), server_text::SIGN_IN_EXPIRED) << answer.dump();
    }
  }
  // Expired: refused like a forged one, also outside rooms, and nothing is written.
  EXPECT_TRUE(wait_until([&] { return message_type(accounts.quick_match(anna)) == msg::ERROR_MESSAGE; }, 10s));
  EXPECT_EQ(text_member(accounts.answer(make_account_query(anna)), "msg"), server_text::SIGN_IN_EXPIRED);
  EXPECT_EQ(text_member(accounts.answer(make_submit_score(anna, {"Solo", 90, 0.0, 3, 20.0})), "msg"),
            server_text::SIGN_IN_EXPIRED);
  EXPECT_EQ(rows_in(accounts.file(), "wt_highscores"), 0);
}

TEST(GameServerAccounts, ATokenStandsOnlyForItsOwnAccountAndHostileTextsStayData) {
  AccountServer accounts;
  ASSERT_GT(accounts.server().port(), 0) << accounts.server().log();
  const std::string anna = accounts.token(msg::REGISTER, "Anna", "geheim1");
  const std::string bert = accounts.token(msg::REGISTER, "Bert", "geheim2");
  // No token, a forged one, or SQL where it goes: nothing is read or written.
  const SoloSubmission run{"Solo", 100, 0.0, 3, 20.0};
  for (const std::string& token : {std::string(), std::string(TOKEN_HEX_DIGITS, 'a'), std::string("' OR 1=1 --")}) {
    for (Message line : {make_account_query(token), make_change_name(token, "Mallory"),
                         make_change_password(token, "neu123"), make_submit_score(token, run)}) {
      if (token.empty()) line.erase("token");
      EXPECT_EQ(text_member(accounts.answer(line), "msg"), server_text::SIGN_IN_EXPIRED) << line.dump();
    }
  }
  // Anna's token renames Anna, never Bert, and her tokens follow her new name.
  EXPECT_EQ(text_member(accounts.answer(make_change_name(anna, "bert")), "msg"),
            "Dieser Benutzername ist bereits vergeben!");
  const auto renamed = read_done(accounts.answer(make_change_name(anna, "Carla")));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->username, "Carla");
  ASSERT_TRUE(read_done(accounts.answer(make_change_password(anna, "neu123"))));
  EXPECT_EQ(accounts.account(anna).value_or(AccountView{}).username, "Carla");
  EXPECT_EQ(accounts.account(bert).value_or(AccountView{}).username, "Bert");
  EXPECT_TRUE(is_token_text(accounts.token(msg::SIGN_IN, "Carla", "neu123")));
  EXPECT_TRUE(is_token_text(accounts.token(msg::SIGN_IN, "Bert", "geheim2")));
  EXPECT_EQ(text_member(accounts.ask(msg::SIGN_IN, "Anna", "geheim1"), "msg"), "Benutzer existiert nicht!");

  // SQL metacharacters and 10 KB texts in the new requests are data.
  const std::string sql_name = "Robert'); DROP TABLE wt_sessions;--";
  EXPECT_EQ(read_done(accounts.answer(make_change_name(bert, sql_name))).value_or(DoneView{}).username, sql_name);
  EXPECT_EQ(accounts.account(bert).value_or(AccountView{}).username, sql_name);
  const auto cut = read_done(accounts.answer(make_change_name(bert, std::string(10 * 1024, 'x'))));
  EXPECT_EQ(cut.value_or(DoneView{}).username, std::string(MAX_USERNAME_LENGTH, 'x'));
  EXPECT_TRUE(read_done(accounts.answer(make_change_password(bert, std::string(10 * 1024, '\'')))));
  SoloSubmission hostile = run;
  hostile.mode = "Solo'); DROP TABLE wt_highscores;--" + std::string(10 * 1024, 'x');
  EXPECT_EQ(text_member(accounts.answer(make_submit_score(bert, hostile)), "msg"), server_text::IMPOSSIBLE_SCORE);
  Message limit = make_leaderboard_query(10);
  limit["limit"] = "10; DELETE FROM wt_highscores";
  EXPECT_EQ(text_member(accounts.answer(limit), "msg"), server_text::UNKNOWN_REQUEST);
  EXPECT_TRUE(read_leaderboard_answer(accounts.answer(make_leaderboard_query(10))));
  EXPECT_EQ(rows_in(accounts.file(), "wt_accounts"), 2);
  EXPECT_EQ(rows_in(accounts.file(), "wt_highscores"), 0);
  EXPECT_EQ(accounts.server().log().find("neu123"), std::string::npos) << "no password in the log";
}

TEST(GameServerAccounts, SoloScoresAreCheckedCountedOnceAndReachTheLeaderboard) {
  AccountServer accounts;
  ASSERT_GT(accounts.server().port(), 0) << accounts.server().log();
  const std::string anna = accounts.token(msg::REGISTER, "Anna", "geheim1");
  // 20 pieces, all by hand, 5 blocks banked in 4 s (all the time since the sign-in).
  const SoloSubmission run{"Solo", 20 * 35 + 600, 5.0, 20, 4.0};
  ASSERT_TRUE(read_done(accounts.answer(make_submit_score(anna, run))));
  const auto board = read_leaderboard_answer(accounts.answer(make_leaderboard_query(10)));
  ASSERT_TRUE(board);
  ASSERT_EQ(board->size(), 1u);
  EXPECT_EQ(board->front().player_name, "Anna");
  EXPECT_EQ(board->front().score, run.score);
  EXPECT_EQ(board->front().blocks_placed, 20);
  const auto counted = [&] { return accounts.account(anna).value_or(AccountView{}).games_played; };
  EXPECT_EQ(counted(), 1);
  EXPECT_EQ(accounts.account(anna).value_or(AccountView{}).best_score, run.score);

  // The same game again, also after signing in anew, and impossible ones: refused and logged.
  const std::string again = accounts.token(msg::SIGN_IN, "Anna", "geheim1");
  for (const std::string& token : {anna, again}) {
    EXPECT_EQ(text_member(accounts.answer(make_submit_score(token, run)), "msg"), server_text::REPEATED_SCORE);
  }
  // A game of ten minutes within a second of signing in is impossible too.
  for (const SoloSubmission& impossible : {SoloSubmission{"Solo", 1300, 200.0, 20, 4.0},
                                           SoloSubmission{"Solo", 1300, 5.0, 20, 0.0},
                                           SoloSubmission{"Solo", 99999, 5.0, 20, 4.0},
                                           SoloSubmission{"Solo", 1300, 5.0, 20, 600.0}}) {
    EXPECT_EQ(text_member(accounts.answer(make_submit_score(anna, impossible)), "msg"), server_text::IMPOSSIBLE_SCORE);
  }
  EXPECT_EQ(counted(), 1);
  EXPECT_NE(accounts.server().log().find("Solo-Ergebnis von Anna abgewiesen: schon einmal gesendet"), std::string::npos);
  for (const char* why : {"Höhe 200.00 mit 20 Teilen", "mehr Spielzeit, als seit der Anmeldung vergangen ist"}) {
    EXPECT_NE(accounts.server().log().find("Solo-Ergebnis von Anna abgewiesen: " + std::string(why)), std::string::npos)
        << accounts.server().log();
  }
  // A new game counts.
  ASSERT_TRUE(read_done(accounts.answer(make_submit_score(again, {"Solo", 90, 0.0, 3, 0.5}))));
  EXPECT_EQ(counted(), 2);
}

TEST(GameServerAccounts, TokensAreSharedByEveryProcessOnTheAccountsDatabase) {
  AccountServer accounts;
  const auto other = accounts.another_process();
  ASSERT_TRUE(accounts.server().port() > 0 && other->port() > 0) << other->log();
  const std::string anna = accounts.token(msg::REGISTER, "Anna", "geheim1");
  EXPECT_EQ(read_account_answer(answer_of(*other, make_account_query(anna))).value_or(AccountView{}).username, "Anna");
  auto game = other->connect();
  ASSERT_TRUE(game);
  game->send(with_token(make_quick_match(MODE_RACE), anna));
  EXPECT_EQ(message_type(game->next().value_or(Message{})), msg::QUEUED);
  // A rename through the other process moves the token this one checks.
  ASSERT_TRUE(read_done(answer_of(*other, make_change_name(anna, "Carla"))));
  EXPECT_EQ(accounts.account(anna).value_or(AccountView{}).username, "Carla");
}

// A bounded flood: at most 1,000 attempts within one minute from one address.
TEST(GameServerAccounts, AThousandSignInAttemptsInAMinuteGetTenChecksAndTheRestTheWait) {
  AccountServer accounts;
  ASSERT_GT(accounts.server().port(), 0) << accounts.server().log();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int attempts = 0, signed_in = 0, told_to_wait = 0;
  for (; attempts < 1000 && std::chrono::steady_clock::now() < deadline; ++attempts) {
    const Message answer = accounts.ask(attempts % 2 ? msg::SIGN_IN : msg::REGISTER, "Flut" + std::to_string(attempts),
                                        "geheim1");
    if (message_type(answer) == msg::SIGNED_IN) ++signed_in;
    if (text_member(answer, "msg").starts_with("Zu viele Anmeldeversuche. Bitte warte ")) ++told_to_wait;
  }
  EXPECT_EQ(attempts, 1000);
  EXPECT_LE(signed_in, SignInLimits::ADDRESS_ATTEMPTS);
  EXPECT_EQ(told_to_wait, attempts - SignInLimits::ADDRESS_ATTEMPTS);
  EXPECT_LE(rows_in(accounts.file(), "wt_accounts"), SignInLimits::ADDRESS_ATTEMPTS / 2);
}

// Accounts in the server's MariaDB database, through an account with only the
// grants the README names (no DELETE on accounts, no DROP, no GRANT).
TEST(GameServerAccounts, AccountsLiveInTheServersDatabaseWithTheLeastGrants) {
  const LeastGrantsAccount database;
  {
    AccountServer accounts({"--public-address", "127.0.0.1"}, database.server_env());
    ASSERT_GT(accounts.server().port(), 0) << accounts.server().log();
    EXPECT_TRUE(is_token_text(accounts.token(msg::REGISTER, "Anna", "geheim1")));
    EXPECT_TRUE(is_token_text(accounts.token(msg::SIGN_IN, "anna", "geheim1")));
    EXPECT_EQ(text_member(accounts.ask(msg::SIGN_IN, "Anna", "geheim2"), "msg"), "Falsches Passwort!");
    // Every request outside rooms works on these grants, and another process takes the token.
    const std::string anna = accounts.token(msg::SIGN_IN, "Anna", "geheim1");
    ASSERT_TRUE(read_done(accounts.answer(make_submit_score(anna, {"Solo", 90, 0.0, 3, 0.5}))));
    EXPECT_EQ(text_member(accounts.answer(make_submit_score(anna, {"Solo", 90, 0.0, 3, 0.5})), "msg"),
              server_text::REPEATED_SCORE);
    ASSERT_TRUE(read_done(accounts.answer(make_change_password(anna, "geheim3"))));
    ASSERT_TRUE(read_done(accounts.answer(make_change_name(anna, "Carla"))));
    const auto board = read_leaderboard_answer(accounts.answer(make_leaderboard_query(5)));
    EXPECT_EQ(board.value_or(std::vector<LeaderboardRow>{}).size(), 1u);
    const auto other = accounts.another_process();
    ASSERT_GT(other->port(), 0) << other->log();
    const auto carla = read_account_answer(answer_of(*other, make_account_query(anna)));
    ASSERT_TRUE(carla);
    EXPECT_EQ(carla->username, "Carla");
    EXPECT_EQ(carla->games_played, 1);
  }
}

TEST(GameServerAccounts, AnOlderSchemaKeepsTheServerFromStarting) {
  TempDir dir;
  const std::string file = dir.file("accounts.db");
  {
    SessionOpen open = open_sqlite_session(file, TxMode::Write, 1000);
    ASSERT_TRUE(open.session) << open.error;
    ASSERT_TRUE(open.session->run("CREATE TABLE wt_accounts (username TEXT PRIMARY KEY, password_hash TEXT)").ok);
    ASSERT_TRUE(open.session->commit().ok);
  }
  std::vector<std::string> argv{WT_SERVER_BINARY, "--bind", "127.0.0.1", "--port", "0", "--accounts-file", file};
  for (const std::string& arg : test_authority().server_args()) argv.push_back(arg);
  ChildProcess process(argv, {}, dir.file("log"));
  const auto end = process.wait(20s);
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 1);
  std::ifstream log(dir.file("log"));
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("the database schema is older than this server expects (wt_accounts: "), std::string::npos)
      << text;
}

TEST(GameServerAccounts, WithoutAnAccountsDatabaseSignInIsRefusedInGerman) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0) << server.log();
  auto game = server.connect();
  ASSERT_TRUE(game);
  game->send(make_account_request(msg::SIGN_IN, "Anna", "geheim1"));
  EXPECT_EQ(text_member(game->next().value_or(Message{}), "msg"), server_text::ACCOUNTS_UNAVAILABLE);
}

}  // namespace
}  // namespace wt::test
