// The match server on loopback, driven by real clients and raw peers.
#include <gtest/gtest.h>

#include "net_fixtures.h"
#include "support/net_scenes.h"

namespace wt {
namespace {

using namespace test;

// Every test starts with a fresh server on loopback that is registered in the fake registry. Tests
// use NetworkClient with an Inbox where the game's client matters, and RawPeer where exact bytes
// or the exact order of messages matter.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<WimzelServer>(loopback_server_settings(), registry.registry());
    ASSERT_TRUE(server->start().ok);
  }
  // Takes the WELCOME off the connection but leaves the LOBBY_STATE of the join unread. Tests that
  // look at the very next message must read that one first. The checks are EXPECT because the
  // fatal ASSERT forms work only in functions returning void.
  std::unique_ptr<RawPeer> join_raw() {
    auto peer = RawPeer::connect(server->port());
    EXPECT_TRUE(peer);
    EXPECT_TRUE(peer->next_of_type(msg::WELCOME));
    return peer;
  }

  // Declared before the server so that it is destroyed after it: the server holds callbacks made
  // by this registry.
  FakeRegistry registry;
  std::unique_ptr<WimzelServer> server;
};

std::vector<std::string> names_of(const Message& lobby_state) {
  return lobby_state["players"].get<std::vector<std::string>>();
}

TEST_F(ServerTest, TwoClientsGoThroughTheWholeLobbySequence) {
  NetworkClient host, guest;
  Inbox host_inbox(host), guest_inbox(guest);
  ASSERT_TRUE(host.connect("127.0.0.1", server->port(), "Anna"));
  ASSERT_EQ(host_inbox.next_of_type(msg::WELCOME).value()["player_id"], 0);
  ASSERT_TRUE(guest.connect("127.0.0.1", server->port(), "Ben"));
  ASSERT_EQ(guest_inbox.next_of_type(msg::WELCOME).value()["player_id"], 1);
  // A seat exists before its name arrives, and until then it carries a default such as "Spieler
  // 2". Waiting for the count alone could let the later name checks run too early.
  ASSERT_TRUE(wait_until([&] { return server->seats().size() == 2 && server->seats()[1].player.name == "Ben"; }));

  // Entering the waiting room: both unready; the host changes the settings.
  host.send(make_ready(false));
  guest.send(make_ready(false));
  host.send(make_update_host_settings({"Annas Turm", "SURVIVAL", 20.0, 5.0}));
  std::optional<Message> state;
  // Joins, names, ready flags and settings each may bring a LOBBY_STATE, so the first one need not
  // show the new mode. The inner loop drains what has arrived without waiting and keeps the newest
  // state.
  ASSERT_TRUE(wait_until([&] {
    while (auto s = guest_inbox.next_of_type(msg::LOBBY_STATE, 0ms)) state = s;
    return state && (*state)["mode"] == "SURVIVAL";
  }));
  EXPECT_EQ(names_of(*state), (std::vector<std::string>{"Anna", "Ben"}));
  EXPECT_EQ((*state)["server_name"], "Annas Turm");
  EXPECT_EQ((*state)["full"], true);
  // The client keeps the settings itself as well: the mirror must agree with the message, here
  // mode SURVIVAL and 5.0 drop seconds.
  EXPECT_EQ(guest.mirror().game_mode, "SURVIVAL");
  EXPECT_EQ(guest.mirror().drop_seconds, 5.0);

  // Both ready: the same 400 pieces for both, with the names and settings.
  host.send(make_ready(true));
  guest.send(make_ready(true));
  const auto host_start = host_inbox.next_of_type(msg::START_GAME);
  const auto guest_start = guest_inbox.next_of_type(msg::START_GAME);
  ASSERT_TRUE(host_start && guest_start);
  // The guest's message is read in full, and the host's pieces are compared with it, since both
  // towers must be built from one sequence.
  const StartGameView start = read_start_game(*guest_start);
  EXPECT_EQ(start.pieces.size(), 400u);
  EXPECT_EQ(start.pieces, read_start_game(*host_start).pieces);
  EXPECT_EQ(start.p1_name, "Anna");
  EXPECT_EQ(start.p2_name, "Ben");
  EXPECT_EQ(start.mode, "SURVIVAL");
  EXPECT_EQ(start.target_height, 20.0);
  EXPECT_TRUE(server->game_started());

  // The battle: snapshots and the end message go to the other side only.
  host.reset_game_state();
  guest.reset_game_state();
  TowerSnapshot tower;
  tower.name = "Anna";
  tower.height = 3.5;
  tower.cubes = {{0.0, 700.0, 0.0, 'I', 0, 1.0, 1.0, {}}};
  host.send(make_state_update(tower));
  ASSERT_TRUE(guest_inbox.next_of_type(msg::STATE_UPDATE));
  // The client also stores the relayed state as its opponent's snapshot, which is checked apart
  // from the message in the inbox.
  ASSERT_TRUE(guest.opponent_snapshot());
  EXPECT_EQ(guest.opponent_snapshot()->height, 3.5);
  guest.send(make_round_over_lost("Ben"));
  const auto over = host_inbox.next_of_type(msg::ROUND_OVER);
  ASSERT_TRUE(over);
  // The guest reported its own loss, and the host must read the same message as a win for Anna.
  EXPECT_TRUE(round_over_means_won(*over, "Anna"));

  // Back to the lobby for a rematch.
  host.send(make_return_to_lobby());
  guest.send(make_return_to_lobby());
  host.send(make_ready(false));
  guest.send(make_ready(false));
  // The sends return before the server has handled them, so the seats are polled until the game is
  // over and both flags are down.
  ASSERT_TRUE(wait_until([&] {
    const auto seats = server->seats();
    return !server->game_started() && seats.size() == 2 && !seats[0].player.ready && !seats[1].player.ready;
  }));
  EXPECT_FALSE(host.opponent_state() && message_type(*host.opponent_state()) == msg::STATE_UPDATE);
  // Going back to the lobby must not look like leaving. This is asked before the guest
  // disconnects, because from then on the same message is expected.
  EXPECT_FALSE(guest_inbox.next_of_type(msg::OPPONENT_DISCONNECTED, 0ms));

  // The guest leaves: the host hears of it and is alone in the lobby.
  guest.disconnect();
  ASSERT_TRUE(host_inbox.next_of_type(msg::OPPONENT_DISCONNECTED));
  // Reading up to OPPONENT_DISCONNECTED has passed over the older lobby states, so this one
  // describes the lobby after the guest left.
  const auto alone = host_inbox.next_of_type(msg::LOBBY_STATE);
  ASSERT_TRUE(alone);
  EXPECT_EQ(names_of(*alone), std::vector<std::string>{"Anna"});
  EXPECT_TRUE(host.connected());
}

TEST_F(ServerTest, SlotsAndNamesForFirstSecondAndThirdPlayer) {
  auto first = RawPeer::connect(server->port());
  const auto welcome1 = first->next_of_type(msg::WELCOME);
  ASSERT_TRUE(welcome1);
  EXPECT_EQ((*welcome1)["player_id"], 0);
  EXPECT_EQ(names_of(*first->next_of_type(msg::LOBBY_STATE)), std::vector<std::string>{"Spieler 1"});

  auto second = RawPeer::connect(server->port());
  EXPECT_EQ((*second->next_of_type(msg::WELCOME))["player_id"], 1);
  EXPECT_EQ(names_of(*second->next_of_type(msg::LOBBY_STATE)), (std::vector<std::string>{"Spieler 1", "Spieler 2"}));
  // Takes the state caused by the second join off the first player's connection. Left there, it
  // would be mistaken below for the answer to the name change.
  ASSERT_TRUE(first->next_of_type(msg::LOBBY_STATE));

  auto third = RawPeer::connect(server->port());
  ASSERT_TRUE(third);
  const auto refused = third->next();
  ASSERT_TRUE(refused);
  EXPECT_EQ(to_wire_json(*refused), R"({"type": "ERROR", "msg": "Lobby ist voll!"})");
  // Starts at -1 so that the 0 below can only come from the call: after the error, nothing more
  // arrived before the connection closed.
  int more = -1;
  EXPECT_TRUE(third->closed_by_peer(5s, &more));
  EXPECT_EQ(more, 0);

  // The two players saw no change: the next thing each gets is the answer to
  // this name change, with both names; a 30-character name keeps 20.
  first->send(make_set_name("  " + std::string(30, 'n') + "  "));
  for (RawPeer* peer : {first.get(), second.get()}) {
    const auto next = peer->next();
    ASSERT_TRUE(next);
    EXPECT_EQ(message_type(*next), msg::LOBBY_STATE);
    EXPECT_EQ(names_of(*next), (std::vector<std::string>{std::string(20, 'n'), "Spieler 2"}));
  }

  // A SET_NAME without name, and READY without ready.
  second->send(Message::parse(R"({"type": "SET_NAME"})"));
  // A missing name is replaced by "Unbekannt" rather than ignored, and the change is still
  // announced.
  EXPECT_EQ(names_of(*second->next_of_type(msg::LOBBY_STATE))[1], "Unbekannt");
  second->send(Message::parse(R"({"type": "READY"})"));
  // The flags are in slot order like the names. A READY without its field turned the second
  // player's flag from false to true and left the first player's alone.
  EXPECT_EQ((*second->next_of_type(msg::LOBBY_STATE))["ready"], Message::parse("[false, true]"));
}

TEST_F(ServerTest, HostLeavingPromotesTheGuest) {
  auto host = join_raw();
  auto guest = join_raw();
  host.reset();  // closes the host's connection
  const std::vector<std::string> expected = {"ROLE_UPDATE", "OPPONENT_DISCONNECTED", "LOBBY_STATE"};
  std::vector<std::string> got;
  Message role;
  // Collects exactly three messages to check their order. A LOBBY_STATE seen before anything else
  // still belongs to the join and is skipped; after the first collected message it counts, because
  // then it describes the lobby without the host.
  while (got.size() < 3) {
    auto next = guest->next();
    ASSERT_TRUE(next);
    if (message_type(*next) == msg::LOBBY_STATE && got.empty()) continue;  // from the join
    if (message_type(*next) == msg::ROLE_UPDATE) role = *next;
    got.push_back(message_type(*next));
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(to_wire_json(role), R"({"type": "ROLE_UPDATE", "player_id": 0, "is_host": true})");
  // The guest moves from slot 1 to slot 0, which frees slot 1. That is why the next joiner is
  // welcomed as player 1 and not as a second host.
  ASSERT_TRUE(wait_until([&] { return server->seats().size() == 1 && server->seats()[0].slot == 0; }));

  auto next_joiner = RawPeer::connect(server->port());
  EXPECT_EQ((*next_joiner->next_of_type(msg::WELCOME))["player_id"], 1);
}

TEST_F(ServerTest, GuestLeavingSendsNoRoleUpdate) {
  auto host = join_raw();
  auto guest = join_raw();
  ASSERT_TRUE(host->next_of_type(msg::LOBBY_STATE));  // own join
  ASSERT_TRUE(host->next_of_type(msg::LOBBY_STATE));  // guest's join
  guest.reset();
  // Read with next() and not by type, so a ROLE_UPDATE sent first would show up here. This works
  // only because both join states were taken off before.
  EXPECT_EQ(message_type(*host->next()), msg::OPPONENT_DISCONNECTED);
  const auto state = host->next();
  EXPECT_EQ(message_type(*state), msg::LOBBY_STATE);
  EXPECT_EQ(names_of(*state), std::vector<std::string>{"Spieler 1"});
  EXPECT_EQ((*state)["full"], false);
}

TEST_F(ServerTest, OverlongLineDisconnectsItsSender) {
  auto host = join_raw();
  auto guest = join_raw();
  // 102400 bytes without a line end: the server must not go on buffering a line that never
  // finishes. Only the sender is cut off, and the host is told as if the guest had left.
  guest->send_raw(std::string(100 * 1024, 'x'));
  EXPECT_TRUE(guest->closed_by_peer());
  EXPECT_TRUE(host->next_of_type(msg::OPPONENT_DISCONNECTED));
}

TEST_F(ServerTest, ReadyTogglesStartGamesWithNewSequences) {
  auto host = join_raw();
  ASSERT_TRUE(host->next_of_type(msg::LOBBY_STATE));  // from the join
  host->send(make_ready(true));
  // The list has one flag per seated player, so a lone host gives [true] and not a pair.
  EXPECT_EQ((*host->next_of_type(msg::LOBBY_STATE))["ready"], Message::parse("[true]"));
  EXPECT_FALSE(server->game_started());  // one ready player alone never starts

  auto guest = join_raw();
  guest->send(make_ready(true));
  const auto first_host = host->next_of_type(msg::START_GAME);
  const auto first_guest = guest->next_of_type(msg::START_GAME);
  ASSERT_TRUE(first_host && first_guest);
  EXPECT_EQ((*first_host)["pieces"].size(), 400u);
  EXPECT_EQ((*first_host)["pieces"], (*first_guest)["pieces"]);

  // The host sends nothing here. Its flag is still up from before, so the guest going unready and
  // ready again is enough to start another game, even though one has already started.
  guest->send(make_ready(false));
  guest->send(make_ready(true));
  const auto second_host = host->next_of_type(msg::START_GAME);
  const auto second_guest = guest->next_of_type(msg::START_GAME);
  ASSERT_TRUE(second_host && second_guest);
  EXPECT_EQ((*second_host)["pieces"], (*second_guest)["pieces"]);
  // The sequence is drawn anew for each start and not kept from the first. Two random sequences of
  // 400 pieces being equal by chance is negligible.
  EXPECT_NE((*second_host)["pieces"], (*first_host)["pieces"]);
}

TEST_F(ServerTest, RelayGoesOnlyToTheOtherPlayerUnchanged) {
  auto host = join_raw();
  auto guest = join_raw();
  // Holds what a careless rewrite would alter: an unknown field, the decimal in 2.0, an escaped
  // character and the order of the keys. It goes out with send_raw so that no writer on the
  // sending side touches it.
  const std::string update =
      R"({"type": "STATE_UPDATE", "name": "A", "height": 2.0, "extra": [1, 2.5, "\u00e4"], "blocks_count": 3})";
  host->send_raw(update + "\n");
  host->send(make_round_over_won("A"));
  const auto relayed = guest->next_of_type(msg::STATE_UPDATE);
  ASSERT_TRUE(relayed);
  EXPECT_EQ(to_wire_json(*relayed), update);
  ASSERT_TRUE(guest->next_of_type(msg::ROUND_OVER));

  // The sender got neither: the next thing it sees answers its own name change.
  host->send(make_set_name("A"));
  std::optional<Message> next;
  // Skips lobby states that still show the old name, which come from the joins. Any other type
  // ends the loop and fails the check below, so a message echoed to its sender would be caught.
  do {
    next = host->next();
    ASSERT_TRUE(next);
  } while (message_type(*next) == msg::LOBBY_STATE && names_of(*next)[0] != "A");
  EXPECT_EQ(message_type(*next), msg::LOBBY_STATE);
}

// Lines already in the writer's form go on as they came; any other line is
// written anew. Either way the other player gets the bytes the writer makes of
// what was sent.
TEST_F(ServerTest, RelayedLinesAreTheWritersBytesOfWhatWasSent) {
  auto host = join_raw();
  auto guest = join_raw();
  // The first two lines are already in the writer's form. The others differ in one way or more: no
  // spaces, other spellings of numbers, a repeated key, other escapes, an integer above the signed
  // 64-bit range that still fits the unsigned one, raw UTF-8 with a carriage return, and the type
  // at the end.
  const std::vector<std::string> sent = {
      encode_line(make_state_update(sample_tower_snapshot("Anna \xc3\xa4"))),
      R"({"type": "ROUND_OVER", "winner": "A"})" "\n",
      R"({"type":"STATE_UPDATE","name":"Kompakt","height":2.50,"cubes":[[1e1, -0, 0.5]]})" "\n",
      R"({"type": "STATE_UPDATE", "name": "Doppelt", "height": 1.0, "height": 3.0})" "\n",
      R"({"type": "STATE_UPDATE", "name": "\u00C4 \/ \u0041", "blocks_count": 12345678901234567890})" "\n",
      "{\"type\": \"STATE_UPDATE\", \"name\": \"roh \xc3\xa4\", \"lost\": true}\r\n",
      R"({"name": "Typ zuletzt", "type": "STATE_UPDATE"})" "\n",
  };
  for (const std::string& line : sent) {
    ASSERT_TRUE(host->send_raw(line));
    // Only the final newline is cut off. The carriage return of the "roh" line stays in the text,
    // where JSON allows it as white space.
    const std::string_view text(line.data(), line.size() - 1);
    const std::optional<Message> read = parse_message(text);
    ASSERT_TRUE(read) << line;
    const auto relayed = guest->next_line_of_type(message_type(*read));
    ASSERT_TRUE(relayed) << line;
    // The expectation is computed from what was sent, so it follows the writer if its format
    // changes, but the relay must agree with it byte for byte.
    EXPECT_EQ(*relayed, to_wire_json(*read)) << line;
  }
}

TEST_F(ServerTest, RelayTooLongForAnyReaderIsDroppedAndTheOpponentStays) {
  auto host = join_raw();
  NetworkClient guest;
  Inbox inbox(guest);
  ASSERT_TRUE(guest.connect("127.0.0.1", server->port(), "B"));
  // Without the second seat the relay would have nobody to send to, and the small update could be
  // lost as well.
  ASSERT_TRUE(wait_until([&] { return server->seats().size() == 2; }));
  // 20 KB on the way in; written back out as "1000000000000000.0, " per number,
  // about 80 KB: more than a reader keeps, so relaying it would cut the opponent off.
  std::string numbers = "1e15";
  // Makes 4001 numbers. They take 20,004 bytes as sent and about 80,000 once each is written out
  // in 20 characters, so the line passes on the way in and is too long only on the way out.
  for (int i = 0; i < 4000; ++i) numbers += ",1e15";
  host->send_raw(R"({"type": "STATE_UPDATE", "name": "Gross", "extra": [)" + numbers + "]}\n");
  host->send(make_state_update(sample_tower_snapshot("Klein")));

  const auto relayed = inbox.next_of_type(msg::STATE_UPDATE);
  ASSERT_TRUE(relayed);
  // The small update is sent second but must be the first to arrive, which shows that the large
  // one was dropped and not merely late.
  EXPECT_EQ((*relayed)["name"], "Klein");
  EXPECT_TRUE(guest.connected());
}

TEST(ServerPorts, SearchSkipsAHeldPort) {
  // A range of its own: the game's 5555 may be taken and given back meanwhile by
  // the other suites' hosted rooms, running at the same time.
  constexpr int first = 23440;  // below the ephemeral range, apart from the test below
  Socket holder = Socket::tcp();
  ASSERT_TRUE(holder.bind("0.0.0.0", first) && holder.listen(1)) << "Port " << first << " ist belegt";
  FakeRegistry registry;
  ServerSettings settings;
  settings.host = "127.0.0.1";
  settings.port = first;
  settings.discovery_port = 0;
  WimzelServer server(settings, registry.registry());
  ASSERT_TRUE(server.start().ok);
  EXPECT_GT(server.port(), first);
  EXPECT_LT(server.port(), first + PORT_SEARCH_COUNT);
  ASSERT_EQ(registry.rooms.count(server.room_code()), 1u);
  // The registry must carry the port the search ended on and not the one in the settings, or
  // players would be sent to the holder. The address is the machine's LAN address even though this
  // server listens on loopback.
  EXPECT_EQ(registry.rooms[server.room_code()].port, server.port());
  EXPECT_EQ(registry.rooms[server.room_code()].host_ip, get_local_ip());
  auto peer = RawPeer::connect(server.port());
  ASSERT_TRUE(peer);
  EXPECT_TRUE(peer->next_of_type(msg::WELCOME));
}

TEST(ServerPorts, AllTwentyHeldFailsAndRegistersNothing) {
  constexpr int first = 23470;  // below the ephemeral range, away from the game's ports
  // Keeps the sockets alive until the test ends. A socket destroyed inside the loop would give its
  // port back before the server searches.
  std::vector<Socket> holders;
  for (int port = first; port < first + PORT_SEARCH_COUNT; ++port) {
    holders.push_back(Socket::tcp());
    holders.back().bind("0.0.0.0", port);
    holders.back().listen(1);
  }
  FakeRegistry registry;
  ServerSettings settings;
  settings.host = "127.0.0.1";
  settings.port = first;
  WimzelServer server(settings, registry.registry());
  const StartResult result = server.start();
  EXPECT_FALSE(result.ok);
  // The error names the end of the range that was tried: 23470 + 20 - 1 = 23489.
  EXPECT_NE(result.error.find("23489"), std::string::npos) << result.error;
  EXPECT_FALSE(server.running());
  // Registration has to wait for a port. A room entered before the search would stay listed with
  // nobody behind it.
  EXPECT_TRUE(registry.rooms.empty());
  server.stop();  // harmless on a server that never ran
}

TEST(ServerPorts, ASecondServerNeverSharesThePortOfTheFirst) {
  ServerSettings settings;
  settings.host = "127.0.0.1";
  settings.port = 23440;  // below the ephemeral range, away from the game's ports
  settings.discovery_port = 0;
  // Both servers get the same settings and so start their search at the same port. The second must
  // find it taken and go on to another.
  WimzelServer first(settings), second(settings);
  ASSERT_TRUE(first.start().ok);
  ASSERT_TRUE(second.start().ok);
  EXPECT_NE(first.port(), second.port());
  // Each lobby gets its own players.
  auto to_first = RawPeer::connect(first.port());
  auto to_second = RawPeer::connect(second.port());
  // Two players in one shared lobby would be numbered 0 and 1. Being player 0 twice shows that
  // each connection reached a server of its own.
  EXPECT_EQ((*to_first->next_of_type(msg::WELCOME))["player_id"], 0);
  EXPECT_EQ((*to_second->next_of_type(msg::WELCOME))["player_id"], 0);
}

TEST_F(ServerTest, StopUnregistersClosesBothAndEndsDiscovery) {
  const DiscoveryOptions discovery{server->discovery_port(), DISCOVERY_WAIT};
  // Shows that the room can be found while the server runs. Without this, the failed search after
  // stop() would prove nothing. The long wait is for the expected answer, the short one above for
  // the expected silence.
  ASSERT_TRUE(discover_room(server->room_code(), {server->discovery_port(), 5s}));
  NetworkClient host, guest;
  ASSERT_TRUE(host.connect("127.0.0.1", server->port(), "Anna"));
  ASSERT_TRUE(guest.connect("127.0.0.1", server->port(), "Ben"));
  ASSERT_EQ(registry.rooms.count(server->room_code()), 1u);

  server->stop();
  EXPECT_FALSE(server->running());
  // The room code, like the ports, can still be read from the stopped server, and it is needed
  // here to look for the removed row.
  EXPECT_EQ(registry.rooms.count(server->room_code()), 0u);
  // The clients learn of the closed connection a little later, so this waits for both. Only then
  // is the send below certain to meet a client that knows it is disconnected.
  EXPECT_TRUE(wait_until([&] { return !host.connected() && !guest.connected(); }));
  EXPECT_FALSE(host.send(make_ready(true)));
  EXPECT_FALSE(discover_room(server->room_code(), discovery));
  EXPECT_FALSE(RawPeer::connect(server->port()));
}

}  // namespace
}  // namespace wt
