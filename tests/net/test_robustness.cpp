// Load and abuse on loopback: churn, garbage, players that stop reading, stop
// in the middle. Afterwards the process has the threads and descriptors it
// started with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "net_fixtures.h"
#include "support/net_scenes.h"

namespace wt {
namespace {

using namespace test;

// Lines a broken or hostile peer might send. None of them is relayed as a
// numbered snapshot and none changes the lobby.
std::vector<std::string> garbage_lines(int count) {
  std::mt19937 random(99);
  const std::vector<std::string> fixed = {
      "{", "}", "null", "[]", "42", R"({"type": 5})", R"({"type": "NO_SUCH_TYPE", "x": [1, 2]})",
      R"({"type": "STATE_UPDATE", "cubes": "many", "height": "NaN"})", R"({"type": "ROUND_OVER", "winner": {}})",
      std::string(40, '[') + std::string(40, ']'), "\xff\xfe\xfd", "{\"type\": \"\xc3\x28\"}",
      R"({"type": "UPDATE_HOST_SETTINGS", "target_height": 1e999})", R"({"type": "SET_NAME", "name": [1]})"};
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    if (i % 3 != 0) {
      lines.push_back(fixed[random() % fixed.size()]);
      continue;
    }
    std::string noise(1 + random() % 200, ' ');
    for (char& c : noise) {
      c = static_cast<char>(random() % 256);
      if (c == '\n') c = 'x';
    }
    lines.push_back(noise);
  }
  return lines;
}

// Counts the numbered snapshots a peer receives and checks their order.
// Counts one reader's updates; the test thread watches the counts while the reader runs.
struct SequenceCounter {
  std::atomic<int> next{0};
  std::atomic<bool> in_order{true};
  void operator()(const Message& message) {
    if (message_type(message) != msg::STATE_UPDATE || !message.contains("seq")) return;
    if (message["seq"] != next.load()) in_order = false;
    ++next;
  }
};

class RobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A runtime may start a helper thread of its own along with the process's first
    // extra thread (the thread sanitizer does); one short thread first puts it into
    // the baseline.
    std::thread([] {}).join();
    threads_at_start = thread_count();
    fds_at_start = open_fd_count();
  }
  void expect_back_to_start() {
    EXPECT_TRUE(wait_until([&] { return thread_count() == threads_at_start; })) << thread_count();
    EXPECT_EQ(open_fd_count(), fds_at_start);
  }
  int threads_at_start = 0;
  int fds_at_start = 0;
};

TEST_F(RobustnessTest, ChurnAndGarbageWhileTwoPlayersRelay) {
  constexpr int updates = 1000;
  constexpr int garbage_per_update = 10;  // 10,000 garbage lines in all
  {
    WimzelServer server(loopback_server_settings());
    ASSERT_TRUE(server.start().ok);
    // Player A is a raw connection, so it can write garbage between its updates.
    auto a = RawPeer::connect(server.port());
    NetworkClient b;
    ASSERT_TRUE(a && b.connect("127.0.0.1", server.port(), "B"));
    ASSERT_TRUE(wait_until([&] { return server.seats().size() == 2; }));

    SequenceCounter a_got;
    std::thread a_reader([&] {
      LineFramer framer;
      char buffer[RECV_CHUNK_BYTES];
      for (ReceiveResult got; (got = a->socket().receive(buffer, sizeof buffer)).bytes > 0;) {
        framer.feed(std::string_view(buffer, static_cast<std::size_t>(got.bytes)), std::ref(a_got));
      }
    });
    std::thread b_sender([&] {
      Message update = make_state_update(sample_tower_snapshot("B"));
      for (int i = 0; i < updates; ++i) {
        update["seq"] = i;
        b.send(update);
      }
    });
    std::thread churn([&] {
      for (int i = 0; i < 500; ++i) {
        auto peer = RawPeer::connect(server.port());
        if (peer && i % 2 == 0) peer->next(1s);  // half of them wait for their refusal
      }
    });

    const std::vector<std::string> garbage = garbage_lines(updates * garbage_per_update);
    Message update = make_state_update(sample_tower_snapshot("A"));
    for (int i = 0; i < updates; ++i) {
      update["seq"] = i;
      std::string bytes = encode_line(update);
      for (int g = 0; g < garbage_per_update; ++g) bytes += garbage[i * garbage_per_update + g] + "\n";
      if (!a->send_raw(bytes)) {
        ADD_FAILURE() << "the server stopped reading player A at update " << i;
        break;
      }
    }
    // The garbage holds valid STATE_UPDATE lines too, and B keeps only the
    // newest: one last clean update ends A's side.
    update["seq"] = updates;
    EXPECT_TRUE(a->send_raw(encode_line(update)));
    b_sender.join();
    churn.join();

    // B's client keeps only the newest snapshot between two polls: the numbers
    // it shows rise and end at the last one A sent.
    int b_newest = -1;
    bool b_rising = true;
    EXPECT_TRUE(wait_until([&] {
      for (const Message& m : b.get_messages()) {
        if (message_type(m) != msg::STATE_UPDATE || !m.contains("seq")) continue;
        const int seq = m["seq"].get<int>();
        b_rising = b_rising && seq > b_newest;
        b_newest = seq;
      }
      return b_newest == updates;
    }, 60s)) << b_newest;
    EXPECT_TRUE(b_rising);
    EXPECT_TRUE(wait_until([&] { return a_got.next == updates; }, 60s)) << a_got.next;
    EXPECT_TRUE(a_got.in_order);
    EXPECT_TRUE(b.connected());
    EXPECT_EQ(server.seats().size(), 2u);

    a->socket().shutdown();
    a_reader.join();
  }
  expect_back_to_start();
}

TEST_F(RobustnessTest, APlayerWhoNeverReadsIsDroppedAndTheOtherPlaysOn) {
  {
    ServerSettings settings = loopback_server_settings();
    settings.send_timeout = 300ms;
    WimzelServer server(settings);
    ASSERT_TRUE(server.start().ok);
    NetworkClient a;
    Inbox a_inbox(a);
    ASSERT_TRUE(a.connect("127.0.0.1", server.port(), "A"));
    auto silent = RawPeer::connect(server.port());  // never reads a byte
    ASSERT_TRUE(wait_until([&] { return server.seats().size() == 2; }));

    const Message update = make_state_update(sample_tower_snapshot("A"));
    const auto received = [&](std::string_view type) {
      const std::vector<std::string> types = a_inbox.types();
      return std::count(types.begin(), types.end(), type);
    };
    // Bursts of updates, each closed by a name change whose LOBBY_STATE answer
    // shows that the server has read the burst. A never gets more than a burst
    // ahead of the server, so none of its sends waits long however slow the build
    // (sanitizers) or busy the machine, while the silent player's buffers fill.
    bool dropped = false;
    for (int burst = 0; burst < 500 && !dropped; ++burst) {
      const auto answers = received(msg::LOBBY_STATE);
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(a.send(update));
      ASSERT_TRUE(a.send(make_set_name("A")));
      ASSERT_TRUE(wait_until([&] { return received(msg::LOBBY_STATE) > answers; }, 30s));
      dropped = received(msg::OPPONENT_DISCONNECTED) > 0;
    }
    if (!dropped) dropped = a_inbox.next_of_type(msg::OPPONENT_DISCONNECTED).has_value();
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(silent->closed_by_peer(30s));
    EXPECT_TRUE(a.connected());
    EXPECT_EQ(server.seats().size(), 1u);
    EXPECT_TRUE(a.send(make_ready(true)));
  }
  expect_back_to_start();
}

TEST_F(RobustnessTest, StopInTheMiddleReturnsPromptly) {
  {
    ServerSettings settings = loopback_server_settings();
    settings.send_timeout = 30s;  // stop must not wait for any send to time out
    WimzelServer server(settings);
    ASSERT_TRUE(server.start().ok);
    NetworkClient a;
    ASSERT_TRUE(a.connect("127.0.0.1", server.port(), "A"));
    auto silent = RawPeer::connect(server.port());
    ASSERT_TRUE(wait_until([&] { return server.seats().size() == 2; }));

    std::atomic<int> sent{0};
    std::atomic<bool> stopping{false};
    std::thread relay([&] {
      const Message update = make_state_update(sample_tower_snapshot("A"));
      while (a.send(update)) ++sent;
    });
    std::thread churn([&] {
      while (!stopping) {
        auto peer = RawPeer::connect(server.port());
        if (peer) peer->send_raw(std::string(100 * 1024, 'x'));  // 100 KiB without a line feed
      }
    });
    // A's sends fail only once the server is stuck in a send to the silent
    // player (holding its lock), so A's own lines are no longer read.
    relay.join();
    EXPECT_GT(sent, 0);

    const auto before = std::chrono::steady_clock::now();
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    stopping = true;
    churn.join();
    EXPECT_FALSE(server.running());
    EXPECT_TRUE(wait_until([&] { return !a.connected(); }));
    EXPECT_TRUE(silent->closed_by_peer(30s));  // after megabytes of unread snapshots
  }
  expect_back_to_start();
}

}  // namespace
}  // namespace wt
