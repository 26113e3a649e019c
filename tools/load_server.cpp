// load_server: a load run of the match server on loopback.
//
//   load_server [--seconds N] [--churn-per-second N] [--sample-seconds N]
//
// Two match servers (two rooms) run in a child process of their own, so that its
// memory, descriptors and threads can be read from /proc without the load's own.
// Each room holds a long battle: two players sending a 40-piece state update
// every third frame at 60 frames per second, as the game does, each update
// numbered and stamped so the receiver checks order and delay. Beside them a
// stream of short-lived connections arrives: some close at once, some send a
// line of garbage, some wait for the refusal of a full room.
//
// Prints a sample line every few seconds and a summary at the end. Exit status 0
// when every update arrived in order and the server was back to its starting
// descriptors and threads once the players left; 1 otherwise; 2 for bad usage.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/client.h"
#include "net/messages.h"
#include "net/protocol.h"
#include "net/server.h"
#include "net/snapshot.h"
#include "net/socket.h"
#include "tools/load_support.h"

using namespace wt;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  int seconds = 180;
  int churn_per_second = 50;
  int sample_seconds = 10;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(argv[++i], &end, 10);
    if (*end != '\0' || value < 0 || value > 24 * 3600) return std::nullopt;
    if (name == "--seconds") {
      o.seconds = static_cast<int>(value);
    } else if (name == "--churn-per-second") {
      o.churn_per_second = static_cast<int>(value);
    } else if (name == "--sample-seconds" && value > 0) {
      o.sample_seconds = static_cast<int>(value);
    } else {
      return std::nullopt;
    }
  }
  return o;
}

// ---------------------------------------------------------------------------
// The server process.

// Starts two rooms, writes their ports to `out` and serves until `control`
// reaches its end.
[[noreturn]] void serve(int out, int control) {
  std::vector<std::unique_ptr<WimzelServer>> servers;
  std::string ports;
  for (int i = 0; i < 2; ++i) {
    ServerSettings s;
    s.host = "127.0.0.1";
    s.port = 0;
    s.discovery_port = 0;
    auto server = std::make_unique<WimzelServer>(s);
    if (!server->start().ok) ::_exit(1);
    ports += std::to_string(server->port()) + "\n";
    servers.push_back(std::move(server));
  }
  (void)!::write(out, ports.data(), ports.size());
  ::close(out);
  char byte;
  while (::read(control, &byte, 1) > 0) {
  }
  for (auto& server : servers) server->stop();
  ::_exit(0);
}

// ---------------------------------------------------------------------------
// The players.

// What one player received from the other.
struct Received {
  long long count = 0;
  long long out_of_order = 0;
  long long superseded = 0;  // skipped by the client, which keeps only the newest between polls
  long long next = 0;
  std::vector<double> delays_ms;
};

struct Player {
  NetworkClient client;
  Received got;

  void drain() {
    for (const Message& m : client.get_messages()) {
      if (message_type(m) != msg::STATE_UPDATE || !m.contains("seq") || !m["seq"].is_number_integer()) continue;
      const long long seq = m["seq"].get<long long>();
      if (seq < got.next) {
        ++got.out_of_order;
        continue;
      }
      got.superseded += seq - got.next;
      got.next = seq + 1;
      ++got.count;
      if (m.contains("sent_us") && m["sent_us"].is_number_integer()) {
        got.delays_ms.push_back(static_cast<double>(now_us() - m["sent_us"].get<long long>()) / 1000.0);
      }
    }
  }
};

// One room's battle: both players send at the game's rate until `stop`.
struct Battle {
  Player a, b;
  std::atomic<long long> sent{0};  // by each player

  bool join(int port, int index) {
    return a.client.connect("127.0.0.1", port, "Last A" + std::to_string(index)) &&
           b.client.connect("127.0.0.1", port, "Last B" + std::to_string(index));
  }

  void run(const std::atomic<bool>& stop) {
    // Each player reads as the game's client does, as soon as a line arrives.
    std::atomic<bool> sending_done{false};
    auto read = [&](Player& p) {
      const auto is_complete = [&] { return sending_done && p.got.next >= sent; };
      std::optional<Clock::time_point> deadline;
      while (!is_complete()) {
        if (sending_done && !deadline) deadline = Clock::now() + 5s;  // the last updates on their way
        if (deadline && Clock::now() > *deadline) break;
        p.client.wait_for_messages(20ms);
        p.drain();
      }
    };
    std::thread read_a(read, std::ref(a)), read_b(read, std::ref(b));
    Message a_update = make_state_update(load_tower("Last A", 40));
    Message b_update = make_state_update(load_tower("Last B", 40));
    constexpr auto period = 50ms;  // every third frame at 60 frames per second
    auto next = Clock::now();
    while (!stop) {
      for (auto [player, update] : {std::pair{&a, &a_update}, std::pair{&b, &b_update}}) {
        (*update)["seq"] = sent.load();
        (*update)["sent_us"] = now_us();
        player->client.send(*update);
      }
      ++sent;
      next += period;
      std::this_thread::sleep_until(next);
    }
    sending_done = true;
    read_a.join();
    read_b.join();
  }
};

// Short-lived connections, alternating between the rooms.
long long churn(const std::vector<int>& ports, int per_second, const std::atomic<bool>& stop) {
  long long made = 0;
  if (per_second <= 0) return 0;
  const auto period = std::chrono::microseconds(1'000'000 / per_second);
  auto next = Clock::now();
  while (!stop) {
    Socket socket = Socket::tcp();
    if (socket.connect("127.0.0.1", ports[static_cast<std::size_t>(made) % ports.size()], 2s)) {
      switch (made % 3) {
        case 0:
          break;  // closes at once
        case 1:
          socket.send_all("{\"type\": \"STATE_UPDATE\", \"cubes\": [[1e999\n\xff\xfe\n", 1s);
          break;
        case 2: {
          socket.wait_readable(1s);  // the room is full: the refusal comes
          char buffer[4096];
          (void)socket.receive(buffer, sizeof buffer);
          break;
        }
      }
      ++made;
    }
    next += period;
    std::this_thread::sleep_until(next);
  }
  return made;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  return values[i];
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: load_server [--seconds N] [--churn-per-second N] [--sample-seconds N]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  int ports_pipe[2], control_pipe[2];
  if (::pipe(ports_pipe) != 0 || ::pipe(control_pipe) != 0) return 1;
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::close(ports_pipe[0]);
    ::close(control_pipe[1]);
    serve(ports_pipe[1], control_pipe[0]);
  }
  ::close(ports_pipe[1]);
  ::close(control_pipe[0]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = ::read(ports_pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(ports_pipe[0]);
  std::vector<int> ports;
  for (std::size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) {
    ports.push_back(std::atoi(text.substr(pos, nl - pos).c_str()));
  }
  if (ports.size() != 2) {
    std::fprintf(stderr, "Die Match-Server starten nicht.\n");
    ::close(control_pipe[1]);
    ::waitpid(child, nullptr, 0);
    return 1;
  }

  const ProcessReading start = read_process(child);
  std::printf("server process %d, rooms on 127.0.0.1:%d and :%d; at start: %ld KiB, %d fds, %d threads\n",
              static_cast<int>(child), ports[0], ports[1], start.rss_kib, start.fds, start.threads);

  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<Battle>> battles;
  for (int i = 0; i < 2; ++i) {
    battles.push_back(std::make_unique<Battle>());
    if (!battles.back()->join(ports[static_cast<std::size_t>(i)], i + 1)) {
      std::fprintf(stderr, "Spieler %d kommt nicht in den Raum.\n", i + 1);
      ::close(control_pipe[1]);
      ::waitpid(child, nullptr, 0);
      return 1;
    }
  }
  std::vector<std::thread> threads;
  for (auto& battle : battles) threads.emplace_back([&stop, b = battle.get()] { b->run(stop); });
  long long churned = 0;
  threads.emplace_back([&] { churned = churn(ports, options->churn_per_second, stop); });

  ProcessReading peak = start;
  const auto begin = Clock::now();
  const auto end = begin + std::chrono::seconds(options->seconds);
  while (Clock::now() < end) {
    std::this_thread::sleep_until(std::min(end, Clock::now() + std::chrono::seconds(options->sample_seconds)));
    const ProcessReading r = read_process(child);
    peak.rss_kib = std::max(peak.rss_kib, r.rss_kib);
    peak.fds = std::max(peak.fds, r.fds);
    peak.threads = std::max(peak.threads, r.threads);
    const double t = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("t=%5.0f s  rss %6ld KiB  fds %3d  threads %3d  updates sent %lld/%lld per player\n", t, r.rss_kib,
                r.fds, r.threads, battles[0]->sent.load(), battles[1]->sent.load());
    std::fflush(stdout);
  }
  stop = true;
  for (auto& t : threads) t.join();
  const ProcessReading loaded = read_process(child);

  // The players leave; the server should be back where it started.
  for (auto& battle : battles) {
    battle->a.client.disconnect();
    battle->b.client.disconnect();
  }
  const auto settle = Clock::now() + 10s;
  ProcessReading after = read_process(child);
  while ((after.fds > start.fds || after.threads > start.threads) && Clock::now() < settle) {
    std::this_thread::sleep_for(50ms);
    after = read_process(child);
  }

  bool ok = after.fds <= start.fds && after.threads <= start.threads;
  std::vector<double> delays;
  long long lost = 0, out_of_order = 0, superseded = 0, received = 0, sent = 0;
  for (auto& battle : battles) {
    for (Player* p : {&battle->a, &battle->b}) {
      received += p->got.count;
      out_of_order += p->got.out_of_order;
      superseded += p->got.superseded;
      lost += battle->sent - p->got.next;  // the newest must be the last one sent
      delays.insert(delays.end(), p->got.delays_ms.begin(), p->got.delays_ms.end());
    }
    sent += 2 * battle->sent;
  }
  ok = ok && lost == 0 && out_of_order == 0;

  const double seconds = std::chrono::duration<double>(end - begin).count();
  std::printf("\nsummary after %.0f s\n", seconds);
  std::printf("  relayed updates: %lld sent, %lld received, %lld superseded, %lld lost, %lld out of order\n", sent,
              received, superseded, lost, out_of_order);
  std::printf("  relay delay: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n", percentile(delays, 0.5),
              percentile(delays, 0.99), percentile(delays, 1.0));
  std::printf("  short-lived connections: %lld (%.1f per second)\n", churned, static_cast<double>(churned) / seconds);
  std::printf("  server rss KiB: start %ld, peak %ld, under load at the end %ld, after the players left %ld\n",
              start.rss_kib, peak.rss_kib, loaded.rss_kib, after.rss_kib);
  std::printf("  server fds: start %d, peak %d, after %d; threads: start %d, peak %d, after %d\n", start.fds,
              peak.fds, after.fds, start.threads, peak.threads, after.threads);
  std::printf("%s\n", ok ? "OK" : "FEHLER");

  ::close(control_pipe[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
