// The network client against a raw loopback server that writes lines by hand.
#include <gtest/gtest.h>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "net_fixtures.h"

namespace wt {
namespace {

using namespace test;

// Each test starts with a connected client and, as peer, the server's end of that connection. The
// client's opening line stays unread unless a test reads it. The inbox refers to the client and is
// declared after it, so it is destroyed first.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.connect("127.0.0.1", raw.port(), "J\xc3\xb6rg"));
    peer = raw.accept();
    ASSERT_TRUE(peer);
  }
  // Sends the lines and waits until the client has handled them all: the last
  // line must be a STATE_UPDATE with a height no earlier line had.
  void deliver(const std::vector<std::string>& lines, double last_height) {
    std::string bytes;
    for (std::string line : lines) {
      // A line feed ends a message on the wire, so one left inside the JSON text would split it in
      // two.
      std::replace(line.begin(), line.end(), '\n', ' ');  // table rows wrap for reading
      bytes += line + "\n";
    }
    ASSERT_TRUE(peer->send_raw(bytes));
    // Watches the opponent state instead of taking messages, which leaves the queue untouched for
    // the test to examine.
    ASSERT_TRUE(wait_until([&] {
      const auto state = client.opponent_state();
      return state && (*state)["height"] == last_height;
    }));
  }
  // Sends one line followed by a marker snapshot; returns what was queued
  // before the marker.
  std::vector<Message> deliver_one(const std::string& line) {
    // A fresh height for each call: 1, then 2, and so on. With a repeated height the wait could be
    // satisfied by the previous marker before the new line was handled.
    const double marker = ++markers;
    deliver({line, R"({"type": "STATE_UPDATE", "height": )" + std::to_string(marker) + "}"}, marker);
    std::vector<Message> taken = client.get_messages();
    // The marker is the last message queued. Since snapshots coalesce, a STATE_UPDATE passed as
    // the line would be replaced by the marker and not show up in the result.
    if (!taken.empty()) taken.pop_back();
    return taken;
  }

  int markers = 0;
  RawServer raw;
  NetworkClient client;
  std::unique_ptr<RawPeer> peer;
  Inbox inbox{client};
};

TEST_F(ClientTest, AnnouncesItsNameAsTheFirstLine) {
  char buffer[256];
  ASSERT_TRUE(peer->socket().wait_readable(5s));
  const ReceiveResult got = peer->socket().receive(buffer, sizeof buffer);
  ASSERT_GT(got.bytes, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got.bytes)),
            "{\"type\": \"SET_NAME\", \"name\": \"J\\u00f6rg\"}\n");
}

// One line from the server, whether it should reach the message queue, and the mirror values
// expected after it.
struct MirrorStep {
  const char* line;
  bool queued;
  int player_id;
  const char* server_name;
  const char* mode;
  double target_height;
  double drop_seconds;
};

TEST_F(ClientTest, WelcomeRoleAndLobbyStateUpdateTheMirror) {
  const std::vector<MirrorStep> steps = {
      {R"({"type": "WELCOME", "player_id": 1, "server_name": "Turm", "seed": 5, "mode": "SURVIVAL",
           "target_height": 20.0, "drop_seconds": 5.0})",
       true, 1, "Turm", "SURVIVAL", 20.0, 5.0},
      {R"({"type": "WELCOME", "target_height": "abc"})", false, 1, "Turm", "SURVIVAL", 20.0, 5.0},
      {R"({"type": "WELCOME", "drop_seconds": "nan"})", false, 1, "Turm", "SURVIVAL", 20.0, 5.0},
      {R"({"type": "WELCOME", "player_id": 7})", false, 1, "Turm", "SURVIVAL", 20.0, 5.0},
      {R"({"type": "WELCOME", "player_id": 1})", true, 1, "Turm", "RACE", 15.0, 10.0},
      {R"({"type": "ROLE_UPDATE", "player_id": 0, "is_host": true})", true, 0, "Turm", "RACE", 15.0, 10.0},
      {R"({"type": "ROLE_UPDATE"})", true, 0, "Turm", "RACE", 15.0, 10.0},
      {R"({"type": "LOBBY_STATE", "server_name": "Neu", "mode": "SURVIVAL", "target_height": 30,
           "drop_seconds": "15"})",
       true, 0, "Neu", "SURVIVAL", 30.0, 15.0},
      {R"({"type": "LOBBY_STATE", "target_height": "abc", "drop_seconds": null})", true, 0, "Neu", "RACE", 30.0,
       15.0},
      {R"({"type": "LOBBY_STATE", "server_name": 5, "mode": "CHAOS"})", true, 0, "Neu", "RACE", 30.0, 15.0},
  };
  for (const MirrorStep& step : steps) {
    client.get_messages();
    EXPECT_EQ(deliver_one(step.line).size(), step.queued ? 1u : 0u) << step.line;
    const ClientMirror mirror = client.mirror();
    EXPECT_EQ(mirror.player_id, step.player_id) << step.line;
    EXPECT_EQ(mirror.server_name, step.server_name) << step.line;
    EXPECT_EQ(mirror.game_mode, step.mode) << step.line;
    EXPECT_EQ(mirror.target_height, step.target_height) << step.line;
    EXPECT_EQ(mirror.drop_seconds, step.drop_seconds) << step.line;
  }
}

TEST_F(ClientTest, KeepsTheNewestSnapshotAndResetsForABattle) {
  deliver({R"({"type": "LOBBY_STATE", "players": ["A", "B"]})",
           R"({"type": "STATE_UPDATE", "name": "B", "height": 1.0, "cubes": []})",
           R"({"type": "ROUND_OVER", "winner": "B"})", R"({"type": "OPPONENT_DISCONNECTED"})",
           R"({"type": "STATE_UPDATE", "name": "B", "height": 2.0, "cubes": [[0, 700, 0, "I"]]})"},
          2.0);
  ASSERT_TRUE(client.opponent_state());
  EXPECT_EQ((*client.opponent_state())["height"], 2.0);
  // The one cube comes from the second update; the first had an empty list.
  EXPECT_EQ(client.opponent_snapshot()->cubes.size(), 1u);

  // The reset clears the stored snapshot and also removes the queued STATE_UPDATE, ROUND_OVER and
  // OPPONENT_DISCONNECTED; only the lobby message survives.
  client.reset_game_state();
  EXPECT_FALSE(client.opponent_state());
  EXPECT_FALSE(client.opponent_snapshot());
  std::vector<std::string> left;
  for (const Message& m : client.get_messages()) left.push_back(message_type(m));
  EXPECT_EQ(left, (std::vector<std::string>{"LOBBY_STATE"}));
  EXPECT_TRUE(client.get_messages().empty());
}

TEST_F(ClientTest, OnlyTheNewestSnapshotBetweenPollsIsQueuedInArrivalOrder) {
  // Writer's form (kept unparsed until taken) and another member order (parsed
  // on arrival) both coalesce; the newest keeps its place among the others.
  deliver({R"({"type": "STATE_UPDATE", "height": 1.0})", R"({"type": "LOBBY_STATE", "players": []})",
           R"({"height": 2.0, "type": "STATE_UPDATE"})", R"({"type": "ROUND_OVER", "winner": "B"})",
           R"({"type": "STATE_UPDATE", "height": 3.0})", R"({"type": "OPPONENT_DISCONNECTED"})",
           R"({"type": "STATE_UPDATE", "height": 4.0})"},
          4.0);
  std::vector<std::string> types;
  for (const Message& m : client.get_messages()) types.push_back(message_type(m));
  // Four snapshots went in and one comes out, in the place of the 4.0 line. Had it taken over the
  // place of the 1.0 line, STATE_UPDATE would stand first.
  EXPECT_EQ(types, (std::vector<std::string>{"LOBBY_STATE", "ROUND_OVER", "OPPONENT_DISCONNECTED", "STATE_UPDATE"}));
  EXPECT_EQ((*client.opponent_state())["height"], 4.0);
  EXPECT_EQ(client.opponent_snapshot()->height, 4.0);
}

TEST_F(ClientTest, ABrokenNewestSnapshotLeavesTheLastGoodOne) {
  deliver({R"({"type": "STATE_UPDATE", "height": 5.0, "cubes": [[0, 700, 0, "I"]]})"}, 5.0);
  client.get_messages();
  // The first line is cut off inside its array and the second names its type twice. The plain
  // NOTICE after them is the marker: lines are handled in order, so once it arrives both broken
  // ones have been dealt with. A height marker would not do, as it would replace the snapshot
  // under test.
  ASSERT_TRUE(peer->send_raw("{\"type\": \"STATE_UPDATE\", \"height\": 6.0, \"cubes\": [\n"
                             "{\"type\": \"STATE_UPDATE\", \"type\": \"NOTICE\"}\n"
                             "{\"type\": \"NOTICE\"}\n"));
  ASSERT_TRUE(inbox.next_of_type("NOTICE"));
  EXPECT_EQ((*client.opponent_state())["height"], 5.0);
  EXPECT_EQ(client.opponent_snapshot()->cubes.size(), 1u);
  EXPECT_EQ(inbox.types(), (std::vector<std::string>{"NOTICE"}));
}

#ifdef __GLIBC__
// Heap bytes in use by the whole process (glibc's count over all arenas).
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  // Large blocks that malloc maps separately are missing from uordblks and counted in hblkhd, so
  // both are needed.
  return info.uordblks + info.hblkhd;
}

TEST_F(ClientTest, AFloodWhileTheScreenIsBlockedStaysWithinTheInboxBytes) {
  // 1,500 lines of 40 KB arrive while nobody polls (a screen waiting on its
  // database): about 60 MB on the wire, of which the inbox keeps the newest.
  constexpr int lines = 1500;
  client.get_messages();
  const std::size_t before = heap_in_use();
  const std::string filler(40000, 'x');
  for (int i = 0; i < lines; ++i) {
    const std::string line = R"({"type": "NOTICE", "seq": )" + std::to_string(i) + R"(, "text": ")" + filler + "\"}\n";
    ASSERT_TRUE(peer->send_raw(line)) << i;
  }
  // Arrives behind the flood, so the heap is measured only after the client has handled every
  // line.
  deliver({R"({"type": "STATE_UPDATE", "height": 7.0})"}, 7.0);
  const std::size_t after = heap_in_use();
  // The sizes are unsigned: without the comparison, a heap that shrank would wrap round to a huge
  // difference.
  EXPECT_LT(after > before ? after - before : 0, 2 * MAX_INBOX_BYTES) << "heap bytes kept by the client";

  std::vector<Message> taken = client.get_messages();
  ASSERT_GE(taken.size(), 2u);
  EXPECT_LT(taken.size(), static_cast<std::size_t>(lines));
  EXPECT_EQ(message_type(taken.back()), msg::STATE_UPDATE);
  taken.pop_back();
  // The oldest went; what is left is the newest run, in order.
  int expected = lines - static_cast<int>(taken.size());
  for (const Message& m : taken) EXPECT_EQ(m["seq"], expected++);
}
#endif

TEST_F(ClientTest, RefusalEndsTheConnectionWithTheErrorQueued) {
  peer->send(make_error(LOBBY_FULL_TEXT));
  // Destroying the peer closes its socket right behind the error line. The message must remain
  // available although the client already reports itself disconnected.
  peer.reset();
  ASSERT_TRUE(wait_until([&] { return !client.connected(); }));
  const auto error = inbox.next_of_type(msg::ERROR_MESSAGE);
  ASSERT_TRUE(error);
  EXPECT_EQ((*error)["msg"], "Lobby ist voll!");
  EXPECT_FALSE(client.send(make_ready(true)));
}

TEST_F(ClientTest, OverlongInputEndsTheConnection) {
  // These 71,680 bytes contain no line feed, so no line is ever completed and the client has to
  // give up on length alone.
  peer->send_raw(std::string(70 * 1024, 'x'));
  EXPECT_TRUE(wait_until([&] { return !client.connected(); }));
}

TEST_F(ClientTest, ASendThatCannotGoOutEndsTheConnection) {
  // The raw server never reads: the buffers fill, the send runs out of time.
  Message big = make_set_name(std::string(32 * 1024, 'x'));
  bool sent = true;
  // At 32 KB each, 2000 sends come to more than 60 MB. The count only bounds the loop; the first
  // failed send ends it.
  for (int i = 0; i < 2000 && sent; ++i) sent = client.send(big);
  EXPECT_FALSE(sent);
  EXPECT_FALSE(client.connected());
}

TEST(ClientConnect, FailsAtOnceWhereNothingListens) {
  int free_port = 0;
  {
    // The probe is bound but never listens, and closes at the end of the block, leaving a port
    // number with no listener behind it.
    Socket probe = Socket::tcp();
    probe.bind("127.0.0.1", 0);
    free_port = probe.local_port();
  }
  NetworkClient client;
  EXPECT_FALSE(client.connect("127.0.0.1", free_port, "A"));
  EXPECT_FALSE(client.connected());
  EXPECT_FALSE(client.send(make_ready(true)));
  NetworkClient bad_port, bad_name;
  // 70000 is above 65535, the highest TCP port, and the .invalid domain in the next check is
  // reserved so that it never resolves.
  EXPECT_FALSE(bad_port.connect("127.0.0.1", 70000, "A"));
  EXPECT_FALSE(bad_name.connect("no-such-host.invalid", 5555, "A"));
}

TEST(ClientConnect, AClientIsUsedOnce) {
  RawServer raw;
  NetworkClient client;
  ASSERT_TRUE(client.connect("127.0.0.1", raw.port(), "A"));
  client.disconnect();
  EXPECT_FALSE(client.connected());
  // The raw server is still listening on this port, so the refusal comes from the client's own
  // state and not from the network.
  EXPECT_FALSE(client.connect("127.0.0.1", raw.port(), "A"));
  client.disconnect();  // twice is harmless
}

}  // namespace
}  // namespace wt
