// The game server's TLS costs, against the real server program on loopback
// with a throw-away authority: full handshakes one after another from several
// client threads (handshakes per second the one process holds), and the round
// trip of a first request over a connection already secured (a quick-match
// request answered with QUEUED, then CANCEL), in microseconds, p50 and p99.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "net/game_server_protocol.h"
#include "net/net_fixtures.h"
#include "net/tls.h"
#include "server/server_process.h"

namespace wt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

test::ServerProcess& server() {
  // Limits off: every connection comes from one address, faster than a game's.
  static test::ServerProcess process({"--max-per-address", "0", "--rooms-per-minute", "0", "--lines-per-second", "0"});
  return process;
}

void Handshake(benchmark::State& state) {
  const int port = server().port();
  const TlsClientContext& trust = test::test_trust();
  for (auto _ : state) {
    Socket socket = Socket::tcp();
    if (!socket.connect("127.0.0.1", port, 2s)) {
      state.SkipWithError("no connection");
      break;
    }
    TlsConnectResult secured = TlsStream::connect(std::move(socket), trust, "127.0.0.1", 5s);
    if (!secured.stream) {
      state.SkipWithError(secured.error.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Handshake)->ThreadRange(1, 4)->UseRealTime()->MinTime(3.0);

void FirstRequestRoundTrip(benchmark::State& state) {
  const int port = server().port();
  std::vector<double> micros;
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = test::RawPeer::connect_tls(port, test::test_authority().ca_file());
    if (!peer) {
      state.SkipWithError("no connection");
      break;
    }
    state.ResumeTiming();
    const auto sent = Clock::now();
    peer->send(make_quick_match(MODE_RACE));
    const auto answer = peer->next(5s);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    if (!answer || message_type(*answer) != msg::QUEUED) {
      state.SkipWithError("no QUEUED");
      break;
    }
    state.PauseTiming();
    peer->send(make_cancel());
    state.ResumeTiming();
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(FirstRequestRoundTrip)->Iterations(2000);

}  // namespace
}  // namespace wt
