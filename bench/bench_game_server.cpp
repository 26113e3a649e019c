// The game server's TLS costs, against the real server program on loopback
// with a throw-away authority: full handshakes one after another from several
// client threads (handshakes per second the one process holds), and the round
// trip of a first request over a connection already secured (a quick-match
// request answered with QUEUED, then CANCEL), in microseconds, p50 and p99;
// and a sign-in's round trip over a secured connection (SIGN_IN to SIGNED_IN,
// against an accounts file), beside the password check's own cost, so the
// server's share without the slow hash is their difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "data/crypto.h"
#include "net/game_server_protocol.h"
#include "net/net_fixtures.h"
#include "net/tls.h"
#include "server/server_process.h"
#include "support/temp_dir.h"

namespace wt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

test::ServerProcess& server() {
  // Limits off: every connection comes from one address, faster than a game's.
  static test::ServerProcess process({"--max-per-address", "0", "--rooms-per-minute", "0", "--lines-per-second", "0"});
  return process;
}

// p50 and p99 of the samples as counters.
void report_percentiles(benchmark::State& state, std::vector<double> micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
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
  report_percentiles(state, std::move(micros));
}
BENCHMARK(FirstRequestRoundTrip)->Iterations(2000);

constexpr const char* PLAYER = "Messung";
constexpr const char* PASSWORD = "geheim-123";

// A server with accounts in a file of its own, and one account on it.
test::ServerProcess& accounts_server() {
  static test::TempDir dir;
  static test::ServerProcess process({"--accounts-file", dir.file("accounts.db"), "--max-per-address", "0"});
  static const bool registered = [] {
    auto peer = process.connect();
    if (!peer) return false;
    peer->send(make_account_request(msg::REGISTER, PLAYER, PASSWORD));
    const auto answer = peer->next(10s);
    return answer && message_type(*answer) == msg::SIGNED_IN;
  }();
  if (!registered) std::fprintf(stderr, "Konto für die Messung nicht angelegt\n");
  return process;
}

// A secured connection from 127.0.<n / 250>.<n % 250 + 2>: the server lets one
// address try ten passwords a minute, so each sign-in comes from another one.
std::unique_ptr<test::RawPeer> peer_from_address(int port, int n) {
  Socket socket = Socket::tcp();
  const std::string address = "127.0." + std::to_string(n / 250 % 250) + "." + std::to_string(n % 250 + 2);
  if (!socket.bind(address, 0) || !socket.connect("127.0.0.1", port, 2s)) return nullptr;
  socket.set_no_delay();  // as the game's: the request must not wait for the handshake's last ACK
  TlsConnectResult secured = TlsStream::connect(std::move(socket), test::test_trust(), "127.0.0.1", 5s);
  return secured.stream ? std::make_unique<test::RawPeer>(std::move(secured.stream)) : nullptr;
}

void SignInRoundTrip(benchmark::State& state) {
  const int port = accounts_server().port();
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = peer_from_address(port, n++);
    if (!peer) {
      state.SkipWithError("no connection");
      break;
    }
    state.ResumeTiming();
    const auto sent = Clock::now();
    peer->send(make_account_request(msg::SIGN_IN, PLAYER, PASSWORD));
    const auto answer = peer->next(10s);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    if (!answer || message_type(*answer) != msg::SIGNED_IN) {
      state.SkipWithError("no SIGNED_IN");
      break;
    }
  }
  report_percentiles(state, std::move(micros));
}
BENCHMARK(SignInRoundTrip)->Iterations(400)->UseRealTime();

// The password check alone, as the server makes it for each sign-in.
void PasswordCheckAlone(benchmark::State& state) {
  const PasswordHash stored = hash_password(PASSWORD);
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(verify_password(stored.hash, stored.salt, PASSWORD));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report_percentiles(state, std::move(micros));
}
BENCHMARK(PasswordCheckAlone)->Iterations(400)->UseRealTime();

}  // namespace
}  // namespace wt
