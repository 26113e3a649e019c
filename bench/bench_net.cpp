// Network costs: encoding and decoding the battle's state update of a 60-piece
// tower, and the relay latency from one player's send to the other player's
// inbox through a real server on loopback.
//
// Relay runs report p50, p99 and max in microseconds as counters. The number of
// updates is 10,000 (WT_BENCH_RELAY_UPDATES overrides it); at the game's rate
// (both players sending 20 a second, as in a battle) that takes about four
// minutes. Each relay run is made twice: with lines the server passes on as
// they came (now) and with lines it parses and writes again (baseline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "baseline_wire.h"
#include "net/network.h"
#include "support/net_scenes.h"

namespace wt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int relay_updates() {
  const char* text = std::getenv("WT_BENCH_RELAY_UPDATES");
  const int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 ? count : 10000;
}

// Each figure twice: the game's path now, and the baseline (the document built
// and written by the general writer; the line read by the JSON library alone).
void BM_EncodeStateUpdate(benchmark::State& state, bool baseline) {
  const TowerSnapshot tower = test::sample_tower_snapshot("Anna");
  for (auto _ : state) {
    benchmark::DoNotOptimize(baseline ? baseline::encode_state_update(tower) : encode_state_update(tower));
  }
}
BENCHMARK_CAPTURE(BM_EncodeStateUpdate, now, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeStateUpdate, baseline, true)->Unit(benchmark::kMicrosecond);

// One line through the framer into the checked snapshot, as the client reads it.
std::optional<TowerSnapshot> decode(LineFramer& framer, std::string_view line, bool baseline) {
  std::optional<TowerSnapshot> snapshot;
  framer.feed_lines(line, [&](std::string_view text) {
    const std::optional<Message> message = baseline ? baseline::parse_message(text) : parse_message(text);
    if (message) snapshot = read_state_update(*message);
  });
  return snapshot;
}

void BM_DecodeStateUpdate(benchmark::State& state, bool baseline) {
  const std::string line = encode_state_update(test::sample_tower_snapshot("Anna"));
  LineFramer framer;
  for (auto _ : state) benchmark::DoNotOptimize(decode(framer, line, baseline));
  state.counters["line_bytes"] = static_cast<double>(line.size());
}
BENCHMARK_CAPTURE(BM_DecodeStateUpdate, now, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeStateUpdate, baseline, true)->Unit(benchmark::kMicrosecond);

void BM_EncodeDecodeStateUpdate(benchmark::State& state, bool baseline) {
  const TowerSnapshot tower = test::sample_tower_snapshot("Anna");
  LineFramer framer;
  for (auto _ : state) {
    const std::string line = baseline ? baseline::encode_state_update(tower) : encode_state_update(tower);
    benchmark::DoNotOptimize(decode(framer, line, baseline));
  }
}
BENCHMARK_CAPTURE(BM_EncodeDecodeStateUpdate, now, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeDecodeStateUpdate, baseline, true)->Unit(benchmark::kMicrosecond);

// Two connected players on a loopback server; each side's arrivals are timed
// against the send time carried in the message.
struct RelayMatch {
  WimzelServer server{ServerSettings{"127.0.0.1", 0, {}, "123456", 0, SEND_TIMEOUT}};
  NetworkClient a, b;

  bool ready() {
    if (!server.start().ok) return false;
    if (!a.connect("127.0.0.1", server.port(), "A") || !b.connect("127.0.0.1", server.port(), "B")) return false;
    const auto deadline = Clock::now() + 5s;
    while (server.seats().size() < 2 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    a.get_messages();
    b.get_messages();
    return server.seats().size() == 2;
  }
};

// The line a player sends, stamped with its send time: in the writer's form,
// which the server passes on unparsed; or, for the baseline, the same line with
// a blank before its line feed, which the server parses and writes again as it
// once did with every line. The other player receives the same bytes either way.
std::string timed_line(const Message& base, Clock::time_point sent, bool baseline) {
  Message update = base;
  update["sent_ns"] = std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch()).count();
  std::string line = encode_line(update);
  if (baseline) {
    line.back() = ' ';
    line += '\n';
  }
  return line;
}

// Takes `count` snapshots from the client's inbox and returns their latencies (µs).
std::vector<double> collect(NetworkClient& client, int count) {
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(count));
  const auto deadline = Clock::now() + 1h;
  while (static_cast<int>(latencies.size()) < count && client.connected() && Clock::now() < deadline) {
    client.wait_for_messages(100ms);
    const auto now = Clock::now();
    for (const Message& m : client.get_messages()) {
      if (message_type(m) != msg::STATE_UPDATE || !m.contains("sent_ns")) continue;
      const Clock::time_point sent{std::chrono::nanoseconds(m["sent_ns"].get<std::int64_t>())};
      latencies.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
    }
  }
  return latencies;
}

void report(benchmark::State& state, std::vector<double> latencies) {
  if (latencies.empty()) {
    state.SkipWithError("no update arrived");
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) { return latencies[static_cast<std::size_t>(q * (latencies.size() - 1))]; };
  state.counters["updates"] = static_cast<double>(latencies.size());
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = latencies.back();
}

// One update in flight at a time, each sent as soon as the previous arrived.
void BM_RelayLatencyFlatOut(benchmark::State& state, bool baseline) {
  RelayMatch match;
  if (!match.ready()) {
    state.SkipWithError("no match on loopback");
    return;
  }
  const Message base = make_state_update(test::sample_tower_snapshot("A"));
  const int count = relay_updates();
  std::vector<double> latencies;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      match.a.send_line(timed_line(base, Clock::now(), baseline));
      const std::vector<double> one = collect(match.b, 1);
      latencies.insert(latencies.end(), one.begin(), one.end());
    }
  }
  report(state, std::move(latencies));
}
BENCHMARK_CAPTURE(BM_RelayLatencyFlatOut, now, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RelayLatencyFlatOut, baseline, true)->Iterations(1)->Unit(benchmark::kMillisecond);

// Both players send every 50 ms, as the battle does, for count updates in all.
void BM_RelayLatencyGameRate(benchmark::State& state, bool baseline) {
  RelayMatch match;
  if (!match.ready()) {
    state.SkipWithError("no match on loopback");
    return;
  }
  const int per_player = relay_updates() / 2;
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto sender = [&](NetworkClient& client, const char* name) {
      const Message base = make_state_update(test::sample_tower_snapshot(name));
      auto next = Clock::now();
      for (int i = 0; i < per_player; ++i) {
        std::this_thread::sleep_until(next);
        client.send_line(timed_line(base, Clock::now(), baseline));
        next += 50ms;
      }
    };
    std::vector<double> at_b;
    std::thread a_sends(sender, std::ref(match.a), "A");
    std::thread b_collects([&] { at_b = collect(match.b, per_player); });
    std::thread b_sends(sender, std::ref(match.b), "B");
    latencies = collect(match.a, per_player);
    a_sends.join();
    b_sends.join();
    b_collects.join();
    latencies.insert(latencies.end(), at_b.begin(), at_b.end());
  }
  report(state, std::move(latencies));
}
BENCHMARK_CAPTURE(BM_RelayLatencyGameRate, now, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RelayLatencyGameRate, baseline, true)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wt
