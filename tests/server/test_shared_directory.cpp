// Several game server processes sharing one MariaDB database as their
// directory: a code held by one process is found through another, a quick
// match pairs players of two processes, and a process killed outright leaves
// the directory within the expiry while the others' battles go on.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <nlohmann/json.hpp>

#include "db/db_support.h"
#include "net/game_server_protocol.h"
#include "net/net_fixtures.h"
#include "server/room_directory.h"
#include "server/server_process.h"

namespace wt::test {
namespace {

// Two processes on one scratch schema, each telling others its loopback address.
class SharedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = shared_mariadb();
    ASSERT_FALSE(server_.host.empty());
    schema_ = std::make_unique<ScratchSchema>(server_);
    for (auto* process : {&a_, &b_}) {
      *process = std::make_unique<ServerProcess>(std::vector<std::string>{"--public-address", "127.0.0.1"}, env());
      ASSERT_GT((*process)->port(), 0) << (*process)->log();
    }
  }

  std::vector<std::string> env() const {
    return {"DB_HOST=" + server_.host, "DB_PORT=" + std::to_string(server_.port), "DB_USER=" + server_.user,
            "DB_PASSWORD=" + server_.password, "DB_NAME=" + schema_->name()};
  }

  static std::unique_ptr<RawPeer> saying(const ServerProcess& process, const Message& first) {
    auto peer = process.connect();
    if (peer) peer->send(first);
    return peer;
  }

  static std::string code_of(const std::optional<Message>& message) {
    return message && message->contains("code") && (*message)["code"].is_string()
               ? (*message)["code"].get<std::string>()
               : std::string();
  }

  // Follows a REDIRECT as a game does: JOIN_ROOM with its code at its port.
  static std::unique_ptr<RawPeer> follow(const Message& redirect) {
    EXPECT_EQ(redirect["host"], "127.0.0.1");
    auto peer = RawPeer::connect_tls(redirect["port"].get<int>(), test_authority().ca_file());
    if (peer) peer->send(make_join_room(redirect["code"].get<std::string>()));
    return peer;
  }

  MariadbInfo server_;
  std::unique_ptr<ScratchSchema> schema_;
  std::unique_ptr<ServerProcess> a_, b_;
};

TEST_F(SharedDirectory, ACodeIsFoundThroughAnyProcessAndAQuickMatchSpansTwo) {
  // A room on A, asked for at B: B sends the game to A, where it is seated.
  RoomSettings settings;
  settings.server_name = "Turm";
  auto creator = saying(*a_, make_create_room(settings));
  const std::string code = code_of(creator->next_of_type(msg::ROOM_CREATED));
  ASSERT_TRUE(is_room_code(code)) << a_->log();
  auto asking = saying(*b_, make_join_room(code));
  const auto redirect = asking->next_of_type(msg::REDIRECT);
  ASSERT_TRUE(redirect) << b_->log();
  EXPECT_EQ((*redirect)["port"], a_->port());
  EXPECT_EQ(code_of(redirect), code);
  EXPECT_TRUE(asking->closed_by_peer());
  auto guest = follow(*redirect);
  const auto welcome = guest->next_of_type(msg::WELCOME);
  ASSERT_TRUE(welcome);
  EXPECT_EQ((*welcome)["player_id"], 1);
  // A code nobody holds is still refused, at either process.
  auto wrong = saying(*b_, make_join_room(code == "999999" ? "999998" : "999999"));
  EXPECT_EQ(message_type(wrong->next().value_or(Message{})), msg::ERROR_MESSAGE);

  // Quick match: one waits at A, the next asks B. QUEUED comes before a ticket
  // is written, so either ticket may be the older one: the process of the newer
  // holds the room and sends the other player there within two seconds.
  auto waiting = saying(*a_, make_quick_match(MODE_SURVIVAL));
  EXPECT_EQ(message_type(waiting->next().value_or(Message{})), msg::QUEUED);
  auto arriving = saying(*b_, make_quick_match(MODE_SURVIVAL));
  const auto outcome = [](RawPeer& peer) {
    for (std::optional<Message> m = peer.next(2500ms); m; m = peer.next(2500ms)) {
      if (message_type(*m) == msg::MATCHED || message_type(*m) == msg::REDIRECT) return m;
    }
    return std::optional<Message>{};
  };
  const auto at_a = outcome(*waiting);
  const auto at_b = outcome(*arriving);
  ASSERT_TRUE(at_a && at_b) << a_->log() << b_->log();
  const bool room_at_b = message_type(*at_b) == msg::MATCHED;
  const auto& matched = room_at_b ? at_b : at_a;
  const auto& sent_on = room_at_b ? at_a : at_b;
  ASSERT_EQ(message_type(*matched), msg::MATCHED) << a_->log() << b_->log();
  ASSERT_EQ(message_type(*sent_on), msg::REDIRECT) << a_->log() << b_->log();
  EXPECT_EQ((*sent_on)["port"], room_at_b ? b_->port() : a_->port());
  EXPECT_EQ(code_of(sent_on), code_of(matched));
  auto joined = follow(*sent_on);
  const auto joined_welcome = joined->next_of_type(msg::WELCOME);
  ASSERT_TRUE(joined_welcome);
  EXPECT_EQ((*joined_welcome)["mode"], "SURVIVAL");
  RawPeer& seated = room_at_b ? *arriving : *waiting;
  joined->send(make_ready(true));
  seated.send(make_ready(true));
  EXPECT_TRUE(seated.next_of_type(msg::START_GAME));
  EXPECT_TRUE(joined->next_of_type(msg::START_GAME));
}

TEST_F(SharedDirectory, AKilledProcessLeavesTheDirectoryWhileTheOthersBattlesGoOn) {
  RoomSettings settings;
  auto on_a = saying(*a_, make_create_room(settings));
  const std::string code_on_a = code_of(on_a->next_of_type(msg::ROOM_CREATED));
  ASSERT_TRUE(is_room_code(code_on_a)) << a_->log();
  // A battle at B.
  auto host = saying(*b_, make_create_room(settings));
  const std::string code_on_b = code_of(host->next_of_type(msg::ROOM_CREATED));
  auto guest = saying(*b_, make_join_room(code_on_b));
  ASSERT_TRUE(guest->next_of_type(msg::WELCOME));
  host->send(make_ready(true));
  guest->send(make_ready(true));
  ASSERT_TRUE(host->next_of_type(msg::START_GAME));
  ASSERT_TRUE(guest->next_of_type(msg::START_GAME));

  a_->process().signal(SIGKILL);
  // Until the expiry B still sends games to A's code; after it, no one holds it.
  bool gone = false;
  const auto started = std::chrono::steady_clock::now();
  int relayed = 0;
  while (!gone && std::chrono::steady_clock::now() - started < DIRECTORY_EXPIRY + 10s) {
    auto asking = saying(*b_, make_join_room(code_on_a));
    const auto answer = asking->next(5s);
    ASSERT_TRUE(answer) << b_->log();
    gone = message_type(*answer) == msg::ERROR_MESSAGE;
    // The battle at B goes on meanwhile.
    host->send(make_round_over_won("Anna"));
    relayed += guest->next_of_type(msg::ROUND_OVER).has_value() ? 1 : 0;
    if (!gone) std::this_thread::sleep_for(1s);  // a wrong code slows later answers: ask at a calm pace
  }
  EXPECT_TRUE(gone) << b_->log();
  EXPECT_LE(std::chrono::steady_clock::now() - started, DIRECTORY_EXPIRY + 10s);
  EXPECT_GE(relayed, 1);
}

}  // namespace
}  // namespace wt::test
