// The game server as players meet it: the real program on loopback, spoken to
// by raw line peers. Rooms by code and by quick match, refusals, the limits that
// keep it up, and its end on SIGTERM.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/child_process.h"
#include "net/client.h"
#include "net/game_server_protocol.h"
#include "net/net_fixtures.h"
#include "server/server_process.h"
#include "support/temp_dir.h"

namespace wt::test {
namespace {

std::string text_of(const std::optional<Message>& message, const char* name) {
  if (!message || !message->contains(name) || !(*message)[name].is_string()) return {};
  return (*message)[name].get<std::string>();
}

// A peer that has made its first choice, with the server's first answer.
std::unique_ptr<RawPeer> peer_saying(const ServerProcess& server, const Message& first) {
  auto peer = server.connect();
  if (peer) peer->send(first);
  return peer;
}

TEST(GameServer, RoomByCodeSpeaksTheHostedRoomsProtocolWithTheCreatorInSlotZero) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0) << server.log();
  RoomSettings settings;
  settings.server_name = "Turmbau";
  settings.mode = std::string(MODE_SURVIVAL);
  settings.target_height = 20.0;
  auto creator = peer_saying(server, make_create_room(settings));
  const auto created = creator->next();
  ASSERT_EQ(message_type(created.value_or(Message{})), msg::ROOM_CREATED);
  const std::string code = text_of(created, "code");
  EXPECT_TRUE(is_room_code(code)) << code;
  const auto welcome = creator->next_of_type(msg::WELCOME);
  ASSERT_TRUE(welcome);
  EXPECT_EQ((*welcome)["player_id"], 0);
  EXPECT_EQ((*welcome)["server_name"], "Turmbau");
  EXPECT_EQ((*welcome)["mode"], "SURVIVAL");

  auto guest = peer_saying(server, make_join_room(code));
  const auto guest_welcome = guest->next_of_type(msg::WELCOME);
  ASSERT_TRUE(guest_welcome);
  EXPECT_EQ((*guest_welcome)["player_id"], 1);
  EXPECT_EQ((*guest_welcome)["seed"], (*welcome)["seed"]);

  // Names, ready, start: the room rules of a hosted room.
  creator->send(make_set_name("Anna"));
  guest->send(make_set_name("Ben"));
  creator->send(make_ready(true));
  guest->send(make_ready(true));
  const auto start = guest->next_of_type(msg::START_GAME);
  ASSERT_TRUE(start);
  ASSERT_TRUE(creator->next_of_type(msg::START_GAME));
  EXPECT_EQ((*start)["p1_name"], "Anna");
  EXPECT_EQ((*start)["p2_name"], "Ben");

  // Battle lines go on byte for byte, in order.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(creator->send_raw("{\"type\": \"STATE_UPDATE\", \"n\": " + std::to_string(i) + ", \"h\": 1e-07}\n"));
  }
  for (int i = 0; i < 50; ++i) {
    const auto line = guest->next_line_of_type(msg::STATE_UPDATE);
    ASSERT_TRUE(line) << i;
    EXPECT_EQ(*line, "{\"type\": \"STATE_UPDATE\", \"n\": " + std::to_string(i) + ", \"h\": 1e-07}");
  }

  // A third player is turned away; the room is full.
  auto third = peer_saying(server, make_join_room(code));
  EXPECT_EQ(text_of(third->next_of_type(msg::ERROR_MESSAGE), "msg"), LOBBY_FULL_TEXT);
  EXPECT_TRUE(third->closed_by_peer());

  // Leaving: the other is told, as in a hosted room.
  guest.reset();
  EXPECT_TRUE(creator->next_of_type(msg::OPPONENT_DISCONNECTED));
}

TEST(GameServer, QuickMatchPairsTwoPlayersOfOneModeOnly) {
  ServerProcess server({"--quick-match-patience", "1"});
  ASSERT_GT(server.port(), 0) << server.log();
  auto first = peer_saying(server, make_quick_match(MODE_RACE));
  EXPECT_EQ(message_type(first->next().value_or(Message{})), msg::QUEUED);
  // Alone for the patience: told so, and still waiting.
  const auto still = first->next_of_type(msg::STILL_WAITING, 10s);
  ASSERT_TRUE(still);
  EXPECT_EQ((*still)["seconds"], 1);

  // Survival players pair among themselves, not with the one waiting for a race.
  auto survivor = peer_saying(server, make_quick_match(MODE_SURVIVAL));
  EXPECT_EQ(message_type(survivor->next().value_or(Message{})), msg::QUEUED);
  // Name and ready said before the server has seated a waiting player count in
  // its room: a game sends its ready as soon as the room's first line has come,
  // which may be before the server's own side has taken the room.
  survivor->send(make_set_name("Erna"));
  survivor->send(make_ready(true));
  auto survival_partner = peer_saying(server, make_quick_match(MODE_SURVIVAL));
  EXPECT_EQ(message_type(survival_partner->next().value_or(Message{})), msg::MATCHED);
  EXPECT_EQ(message_type(survivor->next_of_type(msg::MATCHED).value_or(Message{})), msg::MATCHED);
  survival_partner->send(make_ready(true));
  const auto survival_start = survival_partner->next_of_type(msg::START_GAME);
  EXPECT_TRUE(survival_start);
  EXPECT_TRUE(survivor->next_of_type(msg::START_GAME));

  auto second = peer_saying(server, make_quick_match(MODE_RACE));
  const auto matched = second->next_of_type(msg::MATCHED);
  ASSERT_TRUE(matched);
  const auto first_matched = first->next_of_type(msg::MATCHED);
  ASSERT_TRUE(first_matched);
  EXPECT_EQ((*matched)["code"], (*first_matched)["code"]);
  // The one who waited holds slot 0.
  EXPECT_EQ(first->next_of_type(msg::WELCOME).value_or(Message{})["player_id"], 0);
  const auto welcome = second->next_of_type(msg::WELCOME);
  ASSERT_TRUE(welcome);
  EXPECT_EQ((*welcome)["player_id"], 1);
  EXPECT_EQ((*welcome)["mode"], "RACE");
  EXPECT_EQ((*welcome)["server_name"], QUICK_MATCH_ROOM_NAME);

  // CANCEL ends the wait and the connection.
  auto leaving = peer_saying(server, make_quick_match(MODE_RACE));
  EXPECT_EQ(message_type(leaving->next().value_or(Message{})), msg::QUEUED);
  leaving->send(make_cancel());
  EXPECT_TRUE(leaving->closed_by_peer());
  auto after = peer_saying(server, make_quick_match(MODE_RACE));
  EXPECT_EQ(message_type(after->next().value_or(Message{})), msg::QUEUED);
}

TEST(GameServer, AnythingButAChoiceFirstIsAnsweredInGermanAndClosed) {
  ServerProcess server({"--choose-timeout", "1"});
  ASSERT_GT(server.port(), 0) << server.log();
  struct Case {
    const char* what;
    std::string first_line;
    std::string_view answer;
  };
  const Case cases[] = {
      {"not JSON", "hello\n", server_text::UNKNOWN_REQUEST},
      {"a room message", encode_line(make_ready(true)), server_text::UNKNOWN_REQUEST},
      {"no version", "{\"type\": \"JOIN_ROOM\", \"code\": \"123456\"}\n", server_text::WRONG_VERSION},
      {"a later version", "{\"type\": \"CREATE_ROOM\", \"version\": 2}\n", server_text::WRONG_VERSION},
      {"a code with letters", "{\"type\": \"JOIN_ROOM\", \"version\": 1, \"code\": \"12a456\"}\n",
       server_text::ROOM_NOT_FOUND},
      {"an unknown mode", "{\"type\": \"QUICK_MATCH\", \"version\": 1, \"mode\": \"CHAOS\"}\n",
       server_text::UNKNOWN_REQUEST},
      {"silence", "", server_text::NO_CHOICE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto peer = server.connect();
    ASSERT_TRUE(peer);
    if (!c.first_line.empty()) peer->send_raw(c.first_line);
    EXPECT_EQ(text_of(peer->next(), "msg"), c.answer);
    EXPECT_TRUE(peer->closed_by_peer());
  }
  // A line longer than any reader takes ends only that connection.
  auto flood = server.connect();
  flood->send_raw(std::string(MAX_BUFFERED_BYTES + 10, 'x'));
  EXPECT_TRUE(flood->closed_by_peer());
  auto fine = peer_saying(server, make_quick_match(MODE_RACE));
  EXPECT_EQ(message_type(fine->next().value_or(Message{})), msg::QUEUED);
}

TEST(GameServer, GuessingCodesIsSlowedThenRefusedWhileHonestPlayersGoOn) {
  ServerProcess server({"--max-per-address", "0"});
  ASSERT_GT(server.port(), 0) << server.log();
  auto creator = peer_saying(server, make_create_room({}));
  const std::string code = text_of(creator->next(), "code");
  ASSERT_FALSE(code.empty());
  const std::string wrong = code == "999999" ? "100000" : "999999";

  // Many guesses at once: each wrong one counts at once, the answers come slowed.
  std::vector<std::unique_ptr<RawPeer>> guessers;
  for (int i = 0; i < 24; ++i) guessers.push_back(peer_saying(server, make_join_room(wrong)));
  int not_found = 0, refused = 0;
  for (auto& guesser : guessers) {
    const std::string answer = text_of(guesser->next(10s), "msg");
    not_found += answer == server_text::ROOM_NOT_FOUND ? 1 : 0;
    refused += answer == server_text::TOO_MANY_GUESSES ? 1 : 0;
  }
  EXPECT_EQ(not_found + refused, 24);
  EXPECT_GE(refused, 1);
  // From now on even the right code is refused from this address.
  auto late = peer_saying(server, make_join_room(code));
  EXPECT_EQ(text_of(late->next(), "msg"), server_text::TOO_MANY_GUESSES);
  // The room itself is untouched.
  creator->send(make_set_name("Anna"));
  EXPECT_TRUE(creator->next_of_type(msg::LOBBY_STATE));
}

TEST(GameServer, ConnectionsPerAddressAreBounded) {
  ServerProcess server({"--max-per-address", "3"});
  ASSERT_GT(server.port(), 0) << server.log();
  std::vector<std::unique_ptr<RawPeer>> held;
  for (int i = 0; i < 3; ++i) held.push_back(peer_saying(server, make_quick_match(MODE_SURVIVAL)));
  for (auto& peer : held) ASSERT_TRUE(peer->next());
  auto fourth = server.connect();
  EXPECT_EQ(text_of(fourth->next(), "msg"), server_text::TOO_MANY_CONNECTIONS);
  EXPECT_TRUE(fourth->closed_by_peer());
  held.pop_back();
  EXPECT_TRUE(wait_until([&] {
    auto again = peer_saying(server, make_quick_match(MODE_RACE));
    return message_type(again->next().value_or(Message{})) == msg::QUEUED;
  }));
}

// A server given one core of many (a container, the service's CPUAffinity=)
// runs one loop, not one per core of the machine.
TEST(GameServer, RunsOneEventLoopPerCoreItMayUse) {
  cpu_set_t all;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &all)) continue;
    CPU_SET(cpu, &one);
    break;
  }
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);  // the child inherits it
  ServerProcess server;
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof all, &all), 0);
  ASSERT_GT(server.port(), 0) << server.log();
  EXPECT_NE(server.log().find("(1 Ereignisschleife)."), std::string::npos) << server.log();
}

TEST(GameServer, SigtermTellsEveryPlayerAndEndsWithinTenSeconds) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0) << server.log();
  auto first = peer_saying(server, make_quick_match(MODE_RACE));
  auto second = peer_saying(server, make_quick_match(MODE_RACE));
  ASSERT_TRUE(first->next_of_type(msg::WELCOME));
  ASSERT_TRUE(second->next_of_type(msg::WELCOME));
  first->send(make_ready(true));
  second->send(make_ready(true));
  ASSERT_TRUE(first->next_of_type(msg::START_GAME));
  ASSERT_TRUE(second->next_of_type(msg::START_GAME));
  auto waiting = peer_saying(server, make_quick_match(MODE_SURVIVAL));
  ASSERT_TRUE(waiting->next());

  server.process().signal(SIGTERM);
  EXPECT_EQ(text_of(first->next_of_type(msg::ERROR_MESSAGE), "msg"), server_text::BATTLE_ENDED_BY_SERVER);
  EXPECT_EQ(text_of(second->next_of_type(msg::ERROR_MESSAGE), "msg"), server_text::BATTLE_ENDED_BY_SERVER);
  EXPECT_EQ(text_of(waiting->next_of_type(msg::ERROR_MESSAGE), "msg"), server_text::SHUTTING_DOWN);
  EXPECT_TRUE(first->closed_by_peer());
  const auto end = server.process().wait(10s);
  ASSERT_TRUE(end) << server.log();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 0);
  EXPECT_NE(server.log().find("<6>Spielserver beendet."), std::string::npos) << server.log();
}

// The players' names of the newest LOBBY_STATE the client has, once they are
// `expected` or the time is up.
std::vector<std::string> names_become(NetworkClient& client, const std::vector<std::string>& expected) {
  std::vector<std::string> names;
  wait_until([&] {
    for (const Message& m : client.get_messages()) {
      if (message_type(m) == msg::LOBBY_STATE) names = read_lobby_state(m).players.value_or(names);
    }
    return names == expected;
  });
  return names;
}

TEST(GameServer, GamesMeetThroughItWithTheirOwnClientAndNames) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0) << server.log();
  NetworkClient creator, guest;
  ASSERT_TRUE(creator.connect_through("127.0.0.1", server.port(), make_create_room({}), "Anna", 3s, test_trust()));
  const auto created = creator.wait_for_first_of({msg::ROOM_CREATED}, 5s, /*take=*/true);
  const std::string code = text_of(created, "code");
  ASSERT_TRUE(is_room_code(code));
  ASSERT_TRUE(guest.connect_through("127.0.0.1", server.port(), make_join_room(code), "Ben", 3s, test_trust()));
  // The WELCOME is looked at and left for the waiting room.
  ASSERT_TRUE(guest.wait_for_first_of({msg::WELCOME, msg::ERROR_MESSAGE}, 5s, /*take=*/false));
  EXPECT_EQ(message_type(guest.get_messages().front()), msg::WELCOME);
  const std::vector<std::string> anna_and_ben{"Anna", "Ben"};
  EXPECT_EQ(names_become(creator, anna_and_ben), anna_and_ben);

  // A name said while waiting for a quick match reaches the room it ends in.
  NetworkClient first, second;
  ASSERT_TRUE(first.connect_through("127.0.0.1", server.port(), make_quick_match(MODE_RACE), "Cleo", 3s, test_trust()));
  ASSERT_TRUE(first.wait_for_first_of({msg::QUEUED}, 5s, true));
  ASSERT_TRUE(second.connect_through("127.0.0.1", server.port(), make_quick_match(MODE_RACE), "Dora", 3s, test_trust()));
  const std::vector<std::string> cleo_and_dora{"Cleo", "Dora"};
  EXPECT_EQ(names_become(second, cleo_and_dora), cleo_and_dora);
  EXPECT_EQ(first.player_id(), 0);
}

}  // namespace
}  // namespace wt::test

namespace wt::test {
namespace {

// Over a player's line rate only snapshots are dropped (the next one replaces
// them): the room's own lines, such as the end of a round, always go through.
TEST(GameServer, OverTheLineRateOnlySnapshotsAreDropped) {
  ServerProcess server({"--lines-per-second", "10"});
  ASSERT_GT(server.port(), 0) << server.log();
  auto host = server.connect();
  host->send(make_create_room(RoomSettings{}));
  const auto created = host->next_of_type(msg::ROOM_CREATED);
  ASSERT_TRUE(created);
  auto guest = server.connect();
  guest->send(make_join_room((*created)["code"].get<std::string>()));
  ASSERT_TRUE(guest->next_of_type(msg::WELCOME));
  host->send(make_ready(true));
  guest->send(make_ready(true));
  ASSERT_TRUE(guest->next_of_type(msg::START_GAME));

  TowerSnapshot snapshot;
  snapshot.name = "Anna";
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += encode_state_update(snapshot);
  burst += encode_line(make_round_over_won("Anna"));
  ASSERT_TRUE(host->send_raw(burst));
  int snapshots = 0;
  std::optional<Message> next;
  while ((next = guest->next()) && message_type(*next) == msg::STATE_UPDATE) ++snapshots;
  ASSERT_TRUE(next);
  EXPECT_EQ(message_type(*next), msg::ROUND_OVER);
  EXPECT_GT(snapshots, 0);
  EXPECT_LE(snapshots, 25);  // the burst of twice the rate, and what trickles in meanwhile
}

}  // namespace
}  // namespace wt::test
