// The computer opponent on a real match server over loopback, seen from a raw
// host connection: it joins and readies like a guest, plays a whole race to its
// ROUND_OVER, and everything it sends is what a player's game sends. Hostile
// input from the host's side neither stops nor confuses it.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "net/computer_opponent.h"
#include "net_fixtures.h"

using namespace wt;
using namespace wt::test;

namespace {

// Waits for a LOBBY_STATE that shows the computer seated second and ready.
bool computer_ready_in_lobby(RawPeer& host, const std::string& name) {
  for (int i = 0; i < 20; ++i) {
    const auto m = host.next_of_type(msg::LOBBY_STATE);
    if (!m) return false;
    const LobbyStateView v = read_lobby_state(*m);
    if (v.players && v.players->size() == 2 && (*v.players)[1] == name && v.ready && v.ready->size() == 2 &&
        (*v.ready)[1]) {
      return true;
    }
  }
  return false;
}

// Checks one message of the computer the way a careful peer would, and that it
// is one a player's battle sends.
void expect_player_like(const Message& m, const std::string& name, std::set<std::string>& types) {
  const std::string type = message_type(m);
  types.insert(type);
  if (type == msg::STATE_UPDATE) {
    const auto s = read_state_update(m);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, name);
    EXPECT_EQ(static_cast<std::size_t>(s->blocks_count), m.at("cubes").size());
    EXPECT_TRUE(std::isfinite(s->height) && s->height >= 0.0 && s->height < 100.0);
    EXPECT_LE(s->cubes.size(), MAX_SNAPSHOT_PIECES);
    for (const auto& entry : m.at("cubes")) {
      ASSERT_TRUE(entry.is_array());
      ASSERT_EQ(entry.size(), 7u);  // exactly the seven values of the wire form
      EXPECT_TRUE(is_shape_name(entry[3].get<std::string>().at(0)));
      for (std::size_t k : {0u, 1u, 2u, 5u, 6u}) EXPECT_TRUE(std::isfinite(entry[k].get<double>()));
    }
  } else if (type == msg::ROUND_OVER) {
    EXPECT_EQ(m.value("winner", std::string()), name);
  } else {
    // The server's own messages (lobby, start) are all a host sees besides the relay.
    EXPECT_TRUE(type == msg::LOBBY_STATE || type == msg::START_GAME) << type;
  }
  EXPECT_LT(encode_line(m).size(), MAX_LINE_BYTES);
}

Message lobby_state_of(std::vector<LobbyPlayer> players) {
  return make_lobby_state(RoomSettings{}, players);
}

// A computer that joins sees a state for its join and one for its name (and one
// for the host's name, when that comes late) before its "READY" is through. Each
// shows it unready; a "READY" for each of them, arriving after the host readied,
// started one battle per "READY". It readies once per visit to the lobby.
TEST(ComputerReadiness, ReadiesOncePerVisitHoweverManyStatesShowItUnready) {
  const LobbyPlayer host{"Anna", false}, host_ready{"Anna", true};
  const LobbyPlayer computer{"Computer (Schwer)", false}, computer_ready{"Computer (Schwer)", true};
  ComputerReadiness readiness;
  EXPECT_FALSE(readiness.wants_ready(read_lobby_state(lobby_state_of({host})), 1)) << "alone in the room";
  EXPECT_TRUE(readiness.wants_ready(read_lobby_state(lobby_state_of({host, computer})), 1));
  for (const auto& players : {std::vector{host, computer}, std::vector{host_ready, computer}}) {
    EXPECT_FALSE(readiness.wants_ready(read_lobby_state(lobby_state_of(players)), 1)) << "a second READY";
  }
  // A battle later, back in the lobby: still flagged ready on the server, nothing to send.
  readiness.battle_started();
  EXPECT_FALSE(readiness.wants_ready(read_lobby_state(lobby_state_of({host, computer_ready})), 1));
  // Shown unready (a server that cleared the flag): one READY, no more.
  EXPECT_TRUE(readiness.wants_ready(read_lobby_state(lobby_state_of({host, computer})), 1));
  EXPECT_FALSE(readiness.wants_ready(read_lobby_state(lobby_state_of({host, computer})), 1));
  // Seated as host (the other player left before it): its own slot is the one read.
  ComputerReadiness as_host;
  EXPECT_FALSE(as_host.wants_ready(read_lobby_state(lobby_state_of({computer_ready, host})), 0));
  EXPECT_TRUE(as_host.wants_ready(read_lobby_state(lobby_state_of({computer, host_ready})), 0));
}

TEST(ComputerOpponent, PlaysARaceToItsRoundOverSpeakingOnlyThePlayersProtocol) {
  ServerSettings settings = loopback_server_settings();
  settings.room.target_height = 2.0;  // a short race: the computer wins it alone
  WimzelServer server(settings);
  ASSERT_TRUE(server.start().ok);
  auto host = RawPeer::connect(server.port());
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->send(make_set_name("Anna")));
  ComputerOpponent computer(ComputerStrength::Hard, 7);
  ASSERT_TRUE(computer.start(server.port()));
  const std::string name = "Computer (Schwer)";
  ASSERT_TRUE(computer_ready_in_lobby(*host, name));

  ASSERT_TRUE(host->send(make_ready(true)));
  ASSERT_TRUE(host->next_of_type(msg::START_GAME));
  // As the battle screen does at its start: a host still ready would start the
  // next battle as soon as the computer is back in the lobby.
  ASSERT_TRUE(host->send(make_ready(false)));
  // Hostile input from the host's side: it must neither crash nor stop the computer.
  host->send(Message{{"type", "STATE_UPDATE"}, {"name", 5}, {"height", "hoch"}, {"cubes", "x"}, {"won", "ja"}});
  host->send(Message{{"type", "STATE_UPDATE"}, {"lost", "x"}, {"cubes", {{1e308, "Q", -1}}}});
  host->send(Message{{"type", "NONSENSE"}, {"data", std::string(5000, 'x')}});

  std::set<std::string> types;
  int updates = 0;
  bool round_over = false;
  bool reported_win = false;
  for (int i = 0; i < 2000 && !(round_over && reported_win); ++i) {
    const auto m = host->next(10s);
    ASSERT_TRUE(m) << "the computer went silent";
    expect_player_like(*m, name, types);
    if (message_type(*m) == msg::ROUND_OVER) round_over = true;
    if (message_type(*m) == msg::STATE_UPDATE) {
      ++updates;
      reported_win = reported_win || m->value("won", false);
    }
  }
  EXPECT_TRUE(round_over);
  EXPECT_TRUE(reported_win);
  EXPECT_GT(updates, 20);
  EXPECT_TRUE(computer.connected());

  // Back to the lobby, the computer is ready for a rematch.
  ASSERT_TRUE(host->send(make_return_to_lobby()));
  EXPECT_TRUE(computer_ready_in_lobby(*host, name));
  // One battle only: the host readied once.
  EXPECT_EQ(computer.battles(), 1);
  server.stop();
  EXPECT_TRUE(wait_until([&] { return !computer.connected(); }));
}

}  // namespace
