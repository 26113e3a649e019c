// Battles the game server records itself, met as two games meet them: signed-in
// players through quick match, a leaver, disagreeing claims, a guest; the match
// record and both ratings in the server's accounts file, and the RATINGS answer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data/sql_session.h"
#include "net/game_server_protocol.h"
#include "net/snapshot.h"
#include "server/least_grants.h"
#include "server/server_process.h"

namespace wt::test {
namespace {

using namespace std::chrono_literals;

class RatedServer {
 public:
  // Accounts in a file of a temporary folder, or with `env` in the database it names.
  explicit RatedServer(std::vector<std::string> env = {})
      : server_(env.empty() ? std::vector<std::string>{"--accounts-file", dir_.file("accounts.db")}
                            : std::vector<std::string>{"--public-address", "127.0.0.1"},
                std::move(env)) {}
  const ServerProcess& server() const { return server_; }

  std::string sign_up(std::string_view name) const {
    auto game = server_.connect();
    if (!game) return {};
    game->send(make_account_request(msg::REGISTER, name, "geheim1"));
    const Message answer = game->next(10s).value_or(Message{});
    EXPECT_EQ(message_type(answer), msg::SIGNED_IN) << answer.dump();
    return answer.value("token", std::string());
  }
  // A game in the quick-match queue (empty token: a guest), its name said.
  std::unique_ptr<RawPeer> queue(std::string_view token, std::string_view name) const {
    auto game = server_.connect();
    if (!game) return nullptr;
    game->send(with_token(make_quick_match(MODE_RACE), token));
    const std::string answer = message_type(game->next().value_or(Message{}));
    EXPECT_TRUE(answer == msg::QUEUED || answer == msg::MATCHED) << answer;
    game->send(make_set_name(name));
    return game;
  }
  // Rows of the server's accounts file.
  std::vector<SqlRow> rows(std::string_view query) const {
    SessionOpen open = open_sqlite_session(dir_.file("accounts.db"), TxMode::Read, 5000);
    if (!open.session) return {};
    return open.session->run(query).rows;
  }
  // Waits until the log says `text` `times` times.
  bool log_says(std::string_view text, int times) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string log = server_.log();
      int seen = 0;
      for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++seen;
      if (seen >= times) return seen == times;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  TempDir dir_;  // before the server, which writes into it
  ServerProcess server_;
};

// Both games seated, then ready; START_GAME reached both.
void seated(RawPeer& a, RawPeer& b) {
  for (RawPeer* game : {&a, &b}) ASSERT_TRUE(game->next_of_type(msg::WELCOME));
}
void ready(RawPeer& a, RawPeer& b) {
  for (RawPeer* game : {&a, &b}) game->send(make_ready(true));
  for (RawPeer* game : {&a, &b}) ASSERT_TRUE(game->next_of_type(msg::START_GAME));
}
void start(RawPeer& a, RawPeer& b) {
  seated(a, b);
  ready(a, b);
}

void tower(RawPeer& game, std::string_view name, double height) {
  TowerSnapshot snapshot;
  snapshot.name = name;
  snapshot.height = height;
  game.send_raw(encode_state_update(snapshot));
}

constexpr std::string_view RATED = "; gewertet.";

// A race through quick match: Anna (waiting first, so slot 0) at 7.5 blocks wins,
// Berta at 3.25 says she lost; both go back to the lobby.
void anna_beats_berta(const RatedServer& rated, const std::string& anna, const std::string& berta) {
  auto a = rated.queue(anna, "Anna");
  auto b = rated.queue(berta, "Berta");
  start(*a, *b);
  tower(*a, "Anna", 7.5);
  tower(*b, "Berta", 3.25);
  ASSERT_TRUE(b->next_of_type(msg::STATE_UPDATE));
  a->send(make_round_over_won("Anna"));
  ASSERT_TRUE(b->next_of_type(msg::ROUND_OVER));
  b->send(make_round_over_lost("Berta"));
  ASSERT_TRUE(a->next_of_type(msg::ROUND_OVER));
  a->send(make_return_to_lobby());
  b->send(make_return_to_lobby());
}
constexpr double START_DEVIATION_SHOWN = 350.0;

TEST(GameServerRatings, BattlesOfSignedInPlayersAreWrittenOnceByTheirRule) {
  RatedServer rated;
  ASSERT_GT(rated.server().port(), 0) << rated.server().log();
  const std::string anna = rated.sign_up("Anna"), berta = rated.sign_up("Berta");

  // Anna holds the target: her claim decides; Berta's later, agreeing one adds nothing.
  anna_beats_berta(rated, anna, berta);
  ASSERT_TRUE(rated.log_says(RATED, 1)) << rated.server().log();
  auto matches = rated.rows("SELECT player1, player2, winner, p1_height, p2_height FROM wt_matches ORDER BY id");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0][0].as_text(), "Anna");  // she waited first: slot 0
  EXPECT_EQ(matches[0][2].as_text(), "Anna");
  EXPECT_DOUBLE_EQ(matches[0][3].as_real(), 7.5);
  EXPECT_DOUBLE_EQ(matches[0][4].as_real(), 3.25);

  {  // Berta leaves in the middle of the next battle: Anna wins it.
    auto b = rated.queue(berta, "Berta");
    auto a = rated.queue(anna, "Anna");
    start(*b, *a);
    tower(*b, "Berta", 2.0);
    ASSERT_TRUE(a->next_of_type(msg::STATE_UPDATE));
    b.reset();
    ASSERT_TRUE(a->next_of_type(msg::OPPONENT_DISCONNECTED));
  }
  ASSERT_TRUE(rated.log_says("(Berta hat das Duell verlassen); gewertet.", 1)) << rated.server().log();

  {  // Both claim the race: the claim the server received first holds, and the other is logged.
    auto a = rated.queue(anna, "Anna");
    auto b = rated.queue(berta, "Berta");
    start(*a, *b);
    b->send(make_round_over_won("Berta"));
    ASSERT_TRUE(a->next_of_type(msg::ROUND_OVER));
    a->send(make_round_over_won("Anna"));
    ASSERT_TRUE(b->next_of_type(msg::ROUND_OVER));
  }
  ASSERT_TRUE(rated.log_says(RATED, 3)) << rated.server().log();
  EXPECT_TRUE(rated.log_says("widersprüchliche Meldungen", 1)) << rated.server().log();

  {  // Against a guest nothing is written. The waiting room shows Anna's rating, none for the guest.
    auto a = rated.queue(anna, "Anna");
    auto guest = rated.queue("", "Gast");
    seated(*a, *guest);
    Message lobby;
    do {
      lobby = a->next_of_type(msg::LOBBY_STATE).value_or(Message{});
    } while (!lobby.is_null() && lobby["players"].size() < 2);
    const auto seats = read_seat_ratings(lobby);
    ASSERT_EQ(seats.size(), 2u) << lobby.dump();
    ASSERT_TRUE(seats[0]);
    EXPECT_TRUE(seats[0]->provisional);
    EXPECT_FALSE(seats[1]);
    ready(*a, *guest);
    guest->send(make_round_over_won("Gast"));
    ASSERT_TRUE(a->next_of_type(msg::ROUND_OVER));
  }
  ASSERT_TRUE(rated.log_says("nicht gewertet", 1)) << rated.server().log();

  matches = rated.rows("SELECT winner FROM wt_matches ORDER BY id");
  ASSERT_EQ(matches.size(), 3u) << rated.server().log();
  EXPECT_EQ(matches[1][0].as_text(), "Anna");
  EXPECT_EQ(matches[2][0].as_text(), "Berta");
  EXPECT_TRUE(rated.log_says(RATED, 3));
  const auto stats = rated.rows("SELECT username, games_played, wins FROM wt_accounts ORDER BY username");
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0][1].as_int(), 3);
  EXPECT_EQ(stats[0][2].as_int(), 2);
  EXPECT_EQ(stats[1][2].as_int(), 1);

  // RATINGS: anyone may ask; the stored ratings best first, both still
  // provisional after three battles. (Berta's late win over the then far
  // stronger Anna weighs more than either of hers: each battle is rated alone.)
  const auto stored = rated.rows("SELECT username, rating, games FROM wt_ratings ORDER BY rating DESC");
  ASSERT_EQ(stored.size(), 2u);
  auto asking = rated.server().connect();
  ASSERT_TRUE(asking);
  asking->send(make_ratings_query(10));
  const auto answer = read_ratings_answer(asking->next().value_or(Message{}));
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*answer)[i].username, stored[i][0].as_text());
    EXPECT_NEAR((*answer)[i].rating, stored[i][1].as_real(), 1e-9);
    EXPECT_EQ((*answer)[i].games, 3);
    EXPECT_LT((*answer)[i].deviation, START_DEVIATION_SHOWN);
    EXPECT_TRUE((*answer)[i].provisional);
  }
  EXPECT_NEAR((*answer)[0].rating - 1500.0, 1500.0 - (*answer)[1].rating, 1e-6);  // what one wins, the other loses
  EXPECT_TRUE(asking->closed_by_peer());

  // A sign-in and ACCOUNT carry the account's rating.
  auto signing_in = rated.server().connect();
  ASSERT_TRUE(signing_in);
  signing_in->send(make_account_request(msg::SIGN_IN, "Anna", "geheim1"));
  const auto signed_in = read_account_answer(signing_in->next(10s).value_or(Message{}));
  ASSERT_TRUE(signed_in);
  auto account_game = rated.server().connect();
  ASSERT_TRUE(account_game);
  account_game->send(make_account_query(signed_in->token));
  const auto account = read_account_answer(account_game->next(10s).value_or(Message{}));
  ASSERT_TRUE(account);
  for (const AccountView& view : {*signed_in, *account}) {
    ASSERT_TRUE(view.rating);
    EXPECT_NEAR(*view.rating, stored[0][0].as_text() == "Anna" ? stored[0][1].as_real() : stored[1][1].as_real(), 1e-6);
    EXPECT_EQ(view.rated_games, 3);
    EXPECT_TRUE(view.provisional);
  }
}

// The same through MariaDB, on exactly the grants the README names: the
// transaction with its row locks needs no more.
TEST(GameServerRatings, OnTheLeastGrantsTheBattleGoesIntoTheDatabase) {
  const LeastGrantsAccount database;
  RatedServer rated(database.server_env());
  ASSERT_GT(rated.server().port(), 0) << rated.server().log();
  anna_beats_berta(rated, rated.sign_up("Anna"), rated.sign_up("Berta"));
  ASSERT_TRUE(rated.log_says(RATED, 1)) << rated.server().log();
  const SqlResult matches = database.admin("SELECT winner, p1_height FROM wt_matches");
  ASSERT_EQ(matches.rows.size(), 1u) << matches.error;
  EXPECT_EQ(matches.rows[0][0].as_text(), "Anna");
  const SqlResult ratings = database.admin("SELECT username, games FROM wt_ratings ORDER BY rating DESC");
  ASSERT_EQ(ratings.rows.size(), 2u) << ratings.error;
  EXPECT_EQ(ratings.rows[0][0].as_text(), "Anna");
  EXPECT_EQ(ratings.rows[1][1].as_int(), 1);
}

}  // namespace
}  // namespace wt::test
