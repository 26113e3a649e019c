// The hosting player's own seat, the accept loop under passing failures, and
// connecting to every address of a name.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "net_fixtures.h"
#include "ui/match_start.h"

namespace wt {
namespace {

using namespace test;

// A port that was free a moment ago: the hostile peer must know it before the
// room opens (the server searches on from it if something took it meanwhile).
int free_port() {
  Socket probe = Socket::tcp();
  probe.bind("127.0.0.1", 0);
  return probe.local_port();
}

// Connects to the port over and over, from before the room opens until told to
// stop, keeping every connection it gets.
class HammeringPeer {
 public:
  explicit HammeringPeer(int port)
      : thread_([this, port] {
          while (!stop_) {
            Socket socket = Socket::tcp();
            if (socket.connect("127.0.0.1", port, 200ms)) {
              std::lock_guard guard(mutex_);
              peers_.push_back(std::make_unique<RawPeer>(std::move(socket)));
            }
            std::this_thread::yield();
          }
        }) {}
  ~HammeringPeer() { finish(); }
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::size_t connections() {
    std::lock_guard guard(mutex_);
    return peers_.size();
  }
  std::vector<std::unique_ptr<RawPeer>>& peers() { return peers_; }  // after finish()

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::unique_ptr<RawPeer>> peers_;
  std::thread thread_;
};

TEST(HostSeat, APeerHammeringConnectWhileTheRoomOpensNeverGetsSlotZero) {
  FakeRegistry registry;
  ServerSettings settings = loopback_server_settings();
  settings.port = free_port();
  settings.seat_own_player = true;
  HammeringPeer hammer(settings.port);
  WimzelServer server(settings, registry.registry());
  ASSERT_TRUE(server.start().ok);
  ASSERT_TRUE(wait_until([&] { return hammer.connections() >= 3; }));
  hammer.finish();

  NetworkClient host;
  Inbox host_inbox(host);
  ASSERT_TRUE(host.attach(server.take_own_seat(), "Anna"));
  EXPECT_FALSE(server.take_own_seat().valid());  // handed out once
  ASSERT_EQ(host_inbox.next_of_type(msg::WELCOME).value()["player_id"], 0);
  ASSERT_TRUE(wait_until([&] { return !server.seats().empty() && server.seats()[0].player.name == "Anna"; }));

  // Of the peers, one may take slot 1; every other one is turned away.
  RawPeer* guest = nullptr;
  for (auto& peer : hammer.peers()) {
    const std::optional<Message> first = peer->next(5s);
    if (!first) continue;  // closed unseated: more came than the room holds back
    if (message_type(*first) == msg::WELCOME) {
      EXPECT_EQ((*first)["player_id"], 1);
      EXPECT_EQ(guest, nullptr);
      guest = peer.get();
    } else {
      EXPECT_EQ(message_type(*first), msg::ERROR_MESSAGE);
    }
  }
  ASSERT_NE(guest, nullptr);

  // The match start names the right players on the host's side, which is what
  // the battle shows and records.
  host.send(make_ready(true));
  guest->send(make_ready(true));
  const std::optional<Message> start = host_inbox.next_of_type(msg::START_GAME);
  ASSERT_TRUE(start);
  const MatchStart record = match_start_from(*start, LobbyView{}, true, host.player_id(), "Anna", "123456");
  EXPECT_EQ(record.player_name, "Anna");
  EXPECT_EQ(record.opponent_name, "Spieler 2");
}

#ifndef _WIN32
// Descriptor limits are POSIX; Windows has no per-process limit to run into.
// Runs in a child process: takes every free descriptor while a player connects,
// then frees them; the player must still be seated. Exit code 0 on success.
[[noreturn]] void run_out_of_descriptors_then_recover() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 256);  // quick to exhaust
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
  FakeRegistry registry;
  WimzelServer server(loopback_server_settings(), registry.registry());
  if (!server.start().ok) _exit(3);
  Socket player = Socket::tcp();
  std::vector<int> fillers;
  for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::dup(fd)) fillers.push_back(fd);
  // The connection completes in the kernel; the server cannot take it (EMFILE).
  if (!player.connect("127.0.0.1", server.port(), 2s)) _exit(4);
  if (!wait_until([&] { return server.accept_retries() > 0; })) _exit(5);
  for (const int fd : fillers) ::close(fd);
  RawPeer peer(std::move(player));
  if (!peer.next_of_type(msg::WELCOME)) _exit(6);
  _exit(0);
}

TEST(AcceptLoop, KeepsTakingPlayersAfterRunningOutOfDescriptors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_out_of_descriptors_then_recover(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(ConnectAddresses, TriesEachAddressInTurnWithinOneTimeOut) {
  RawServer live;
  // Bound but not listening: connecting is refused at once.
  Socket refusing = Socket::tcp();
  ASSERT_TRUE(refusing.bind("127.0.0.1", 0));
  // Listening with a full queue that nobody takes: a further connect never
  // completes, like an address that does not answer.
  Socket silent = Socket::tcp();
  ASSERT_TRUE(silent.bind("127.0.0.1", 0) && silent.listen(1));
  std::vector<Socket> queued;
  for (int i = 0; i < 4; ++i) {
    queued.push_back(Socket::tcp());
    queued.back().connect_any({{"127.0.0.1", silent.local_port()}}, 200ms);
  }

  const std::vector<Endpoint> targets = {
      {"127.0.0.1", refusing.local_port()}, {"127.0.0.1", silent.local_port()}, {"127.0.0.1", live.port()}};
  Socket socket = Socket::tcp();
  ASSERT_TRUE(socket.connect_any(targets, 3s));
  auto accepted = live.accept(2s);
  ASSERT_TRUE(accepted);
  // The connection is usable and blocking again.
  ASSERT_TRUE(socket.send_all(encode_line(make_ready(true)), 2s));
  EXPECT_TRUE(accepted->next_of_type(msg::READY));

  Socket none = Socket::tcp();
  EXPECT_FALSE(none.connect_any({{"127.0.0.1", refusing.local_port()}}, 1s));
}

TEST(ConnectAddresses, NamesResolveToTheirAddresses) {
  EXPECT_EQ(resolve_ipv4("127.0.0.5", 5555, 1s), (std::vector<Endpoint>{{"127.0.0.5", 5555}}));
  const std::vector<Endpoint> local = resolve_ipv4("localhost", 5555, 4s);
  EXPECT_NE(std::find(local.begin(), local.end(), Endpoint{"127.0.0.1", 5555}), local.end());
  EXPECT_TRUE(resolve_ipv4("no-such-host.invalid", 5555, 4s).empty());
  EXPECT_TRUE(resolve_ipv4("localhost", 0, 1s).empty());
}

}  // namespace
}  // namespace wt
