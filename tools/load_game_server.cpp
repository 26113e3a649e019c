// load_game_server: a load run of the game server program on loopback.
//
//   load_game_server [--battles N] [--seconds N] [--churn-per-second N] [--burst N]
//                    [--threads N] [--client-threads N] [--sample-seconds N]
//                    [--large-share PERCENT] [--processes 1|2] [--quick-matches N]
//                    [--kill-at SECONDS]
//
// Starts the server program built beside this tool as a child process on
// 127.0.0.1, with its limits for players as they are (each connection comes
// from an address of its own in 127.0.0.0/8, as players come from theirs), and
// drives it as many games would:
//   - N battles (default 1000, so 2000 connections), opened a hundred a second
//     (at most 15 seconds of ramp) rather than all at once. One game creates the
//     room, the other joins with its code, both name themselves and get ready;
//     after START_GAME each sends a state update every third frame at 60 frames
//     per second, as the battle does, until the run time is over. The updates
//     are the game's own snapshot lines, 40 pieces, or 60 (about 2.6 KB) for
//     --large-share percent of the players, each numbered and stamped inside
//     the line: the receiver checks that the server relayed every one, in
//     order and byte for byte, and how long it took (steady clock, one machine).
//   - Once the battles are seated: a burst of --burst connects at one instant,
//     each asking for a room, which must come within the time a game waits for
//     a server; and a stream of --churn-per-second short-lived connections that
//     ask for an unknown code or a new room and close at once.
//   - With --processes 2 (tools/load_two_servers.sh gives it a database): two
//     server processes share the directory of rooms in the database DB_HOST
//     and the other DB_ variables name. The battles' hosts are spread over
//     both and each guest asks at the other process, which sends it on; pairs
//     of players ask for a quick match one at each process (two lines of
//     pairs, one per mode, a pair after the one before has met); the burst and
//     the stream go to the first. At --kill-at the second is killed (SIGKILL):
//     its battles end with it, the first's must go on untouched, and a join at
//     the first for one of the dead process's codes must be answered "no such
//     room" within 30 s.
//   - When the run time is over, sending stops and each battle reads on until
//     the other side's last update has come (at most 10 s): what is missing
//     then was lost, not on its way.
// Client work runs on one event loop per thread (--client-threads, default one
// per core). A sample line every few seconds, a summary at the end. Exit status
// 0 when every battle started and ran to the end, no update was lost, reordered
// or changed, every burst connect got its room, and the server gave back its
// descriptors and ended cleanly; 1 otherwise; 2 for bad usage.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/game_server_protocol.h"
#include "net/lobby.h"
#include "net/messages.h"
#include "net/protocol.h"
#include "net/snapshot.h"
#include "server/cores.h"
#include "support/test_authority.h"
#include "tools/load_support.h"

extern char** environ;

using namespace wt;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;

namespace {

constexpr auto UPDATE_PERIOD = 50ms;          // every third frame at 60 frames per second
constexpr int RAMP_BATTLES_PER_SECOND = 100;  // raised when the ramp would last longer than:
constexpr int MAX_RAMP_SECONDS = 15;
constexpr auto START_TIMEOUT = 15s;      // a battle's first connect to START_GAME on both sides
constexpr auto SEATING_PATIENCE = 15s;   // after the ramp: then the burst and the stream begin anyway
constexpr auto CATCH_UP = 10s;           // for the last updates once sending has stopped
constexpr auto SETTLE = 10s;             // for the server to close what the load left
constexpr auto SERVER_START = 10s;       // until the server says where it listens
constexpr auto SERVER_END = 15s;         // SIGTERM to exit (the server drains for up to 8 s)
constexpr auto HARD_MARGIN = 60s;
constexpr double DIRECTORY_LIMIT = 30.0;  // s: a killed process's rooms are gone from the directory by then        // beyond --seconds, then everything is cut off
constexpr std::size_t MAX_SEND_BACKLOG = 1 << 20;  // bytes a player has queued: the server stopped reading
constexpr std::size_t MAX_SHORT_OPEN = 2000;       // short-lived connections open at once, per loop
constexpr int SMALL_TOWER = 40, LARGE_TOWER = 60;  // pieces

struct Options {
  int battles = 1000;
  int seconds = 180;
  int churn_per_second = 200;
  int burst = 500;
  int server_threads = 0;  // 0: the server's own choice, one event loop per core
  int client_threads = usable_cores();
  int sample_seconds = 5;
  int large_share = 20;  // percent of the players
  // Two processes share the directory in the database that DB_HOST and the
  // other DB_ variables name; the second is killed (SIGKILL) at --kill-at.
  int processes = 1;
  int quick_matches = -1;  // pairs; -1: 40 with two processes, none with one
  int kill_at = 0;         // seconds into the run; 0: half the run time
};

constexpr const char* USAGE =
    "usage: load_game_server [--battles N] [--seconds N] [--churn-per-second N] [--burst N]\n"
    "                        [--threads N] [--client-threads N] [--sample-seconds N]\n"
    "                        [--large-share PERCENT] [--processes 1|2] [--quick-matches N]\n"
    "                        [--kill-at SECONDS]\n"
    "  --processes 2 needs DB_HOST, DB_PORT, DB_USER, DB_PASSWORD and DB_NAME of a database on\n"
    "  127.0.0.1 (tools/load_two_servers.sh starts one for the run).\n";

std::optional<Options> parse_options(int argc, char** argv) {
  Options o;
  struct Numeric {
    std::string_view name;
    int* target;
    long low, high;
  };
  const Numeric numbers[] = {
      {"--battles", &o.battles, 0, 100'000},
      {"--seconds", &o.seconds, 1, 24 * 3600},
      {"--churn-per-second", &o.churn_per_second, 0, 100'000},
      {"--burst", &o.burst, 0, 100'000},
      {"--threads", &o.server_threads, 0, 256},
      {"--client-threads", &o.client_threads, 1, 256},
      {"--sample-seconds", &o.sample_seconds, 1, 3600},
      {"--large-share", &o.large_share, 0, 100},
      {"--processes", &o.processes, 1, 2},
      {"--quick-matches", &o.quick_matches, 0, 10'000},
      {"--kill-at", &o.kill_at, 1, 24 * 3600},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    const auto option = std::find_if(std::begin(numbers), std::end(numbers), [&](const Numeric& n) { return n.name == name; });
    if (option == std::end(numbers) || i + 1 >= argc) return std::nullopt;
    const char* text = argv[++i];
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < option->low || value > option->high) return std::nullopt;
    *option->target = static_cast<int>(value);
  }
  if (o.quick_matches < 0) o.quick_matches = o.processes > 1 ? 40 : 0;
  if (o.kill_at == 0) o.kill_at = std::max(1, o.seconds / 2);
  if (o.processes > 1 && o.kill_at >= o.seconds) return std::nullopt;
  return o;
}

double seconds_since(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// ---------------------------------------------------------------------------
// The updates.

// The snapshot line as the game writes it, without its closing "}\n": each
// update adds its number and send time as two more members.
std::string update_prefix(const std::string& name, int pieces) {
  std::string line = encode_state_update(load_tower(name, pieces));
  line.resize(line.size() - 2);
  return line;
}

void append_stamp(std::string& out, long long seq, long long sent_us) {
  out += ", \"seq\": ";
  wire::append_integer(out, seq);
  out += ", \"sent_us\": ";
  wire::append_integer(out, sent_us);
  out += "}\n";
}

struct Stamp {
  long long seq = 0;
  long long sent_us = 0;
};

// The members append_stamp wrote, from the rest of a received line.
std::optional<Stamp> read_stamp(std::string_view rest) {
  Stamp stamp;
  for (auto [member, value] : {std::pair{std::string_view(", \"seq\": "), &stamp.seq},
                               std::pair{std::string_view(", \"sent_us\": "), &stamp.sent_us}}) {
    if (!rest.starts_with(member)) return std::nullopt;
    rest.remove_prefix(member.size());
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), *value);
    if (error != std::errc{}) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  }
  if (rest != "}") return std::nullopt;
  return stamp;
}

constexpr std::string_view UPDATE_OPEN = R"({"type": "STATE_UPDATE")";

// ---------------------------------------------------------------------------
// What the loops count. Each counter has one writer (its loop); the main
// thread reads them for the samples.

class Counter {
 public:
  void add(long long n = 1) { value_.store(value_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
  long long get() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<long long> value_{0};
};

// Relay delays in microseconds: 1 µs steps below 1 ms, 10 µs below 100 ms,
// 1 ms below a minute.
class DelayHistogram {
 public:
  static constexpr std::size_t BUCKETS = 70'801;

  DelayHistogram() : counts_(BUCKETS) {}

  void add(long long us) {
    std::atomic<std::uint64_t>& count = counts_[bucket(us)];
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (us > max_us_.load(std::memory_order_relaxed)) max_us_.store(us, std::memory_order_relaxed);
  }
  void add_to(std::vector<std::uint64_t>& totals) const {
    totals.resize(BUCKETS);
    for (std::size_t i = 0; i < BUCKETS; ++i) totals[i] += counts_[i].load(std::memory_order_relaxed);
  }
  long long max_us() const { return max_us_.load(std::memory_order_relaxed); }

  static std::size_t bucket(long long us) {
    us = std::max(0LL, us);
    if (us < 1000) return static_cast<std::size_t>(us);
    if (us < 100'000) return static_cast<std::size_t>(1000 + (us - 1000) / 10);
    if (us < 60'000'000) return static_cast<std::size_t>(10'900 + (us - 100'000) / 1000);
    return BUCKETS - 1;
  }
  // The upper edge of a bucket.
  static long long top_us(std::size_t b) {
    const auto n = static_cast<long long>(b);
    if (b < 1000) return n + 1;
    if (b < 10'900) return 1000 + (n - 1000 + 1) * 10;
    return 100'000 + (n - 10'900 + 1) * 1000;
  }

 private:
  std::vector<std::atomic<std::uint64_t>> counts_;
  std::atomic<long long> max_us_{0};
};

double percentile_ms(const std::vector<std::uint64_t>& counts, double p) {
  std::uint64_t total = 0;
  for (std::uint64_t c : counts) total += c;
  if (total == 0) return 0.0;
  const auto rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(p * static_cast<double>(total))));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    seen += counts[i];
    if (seen >= rank) return static_cast<double>(DelayHistogram::top_us(i)) / 1000.0;
  }
  return 0.0;
}

struct Counters {
  Counter sent, received, gaps, reordered, changed, late_ticks;  // updates
  Counter bytes_sent, bytes_received;
  Counter battles_running, battles_draining, battles_failed;
  Counter churn_made, churn_failed, churn_skipped;
  Counter burst_created, burst_refused, burst_unanswered, burst_failed;
};

// Texts of refusals and failures, counted (rare: one lock is fine).
class Notes {
 public:
  void add(const std::string& text) {
    std::lock_guard lock(mutex_);
    ++counts_[text];
  }
  std::map<std::string, long long> all() const {
    std::lock_guard lock(mutex_);
    return counts_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, long long> counts_;
};

// Each connection comes from an address of its own in 127.0.0.0/8 (127.1.0.1
// onwards), as players come from theirs: the server runs with the limits per
// address it has for players, and the tool runs out of no ephemeral ports.
class SourceAddresses {
 public:
  asio::ip::address_v4 next() {
    const std::uint32_t n = next_.fetch_add(1, std::memory_order_relaxed) % SPAN;
    const std::uint32_t last = n % 254 + 1, rest = n / 254;  // the last byte never 0 or 255
    return asio::ip::address_v4((127u << 24) | ((1u + rest / 256) << 16) | ((rest % 256) << 8) | last);
  }

 private:
  static constexpr std::uint32_t SPAN = 254u * 256u * 254u;
  std::atomic<std::uint32_t> next_{0};
};

// What every loop shares.
using Stream = asio::ssl::stream<tcp::socket>;

struct Run {
  std::vector<tcp::endpoint> servers;  // the processes; the one at KILLED may be killed
  SourceAddresses sources;
  std::atomic<bool> killed{false};     // the process at KILLED has been killed
  static constexpr int KILLED = 1;
  // A port the tool started a server on, or -1.
  int process_at(int port) const {
    for (std::size_t i = 0; i < servers.size(); ++i) {
      if (servers[i].port() == port) return static_cast<int>(i);
    }
    return -1;
  }
  // As a game trusts the server: its certificate from the run's own authority.
  asio::ssl::context tls{asio::ssl::context::tls_client};
  std::string create_line;  // CREATE_ROOM as a game sends it
  std::atomic<bool> sending{true};
  Notes notes;
  std::mutex codes_mutex;
  std::unordered_set<std::string> codes;  // of the battles' rooms
  std::vector<std::string> running_at_killed;  // codes of battles running at the process to be killed
};

// Opens `socket` on the next source address and connects it to the server.
template <typename Handler>
void connect_from_own_address(tcp::socket& socket, Run& run, const tcp::endpoint& to, Handler&& done) {
  std::error_code error;
  socket.open(tcp::v4(), error);
  const int on = 1;  // the port is chosen at the connect, for the pair of addresses
  if (!error && ::setsockopt(socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on) != 0) {
    error = std::error_code(errno, std::system_category());
  }
  if (!error) socket.bind(tcp::endpoint(run.sources.next(), 0), error);
  if (error) {
    asio::post(socket.get_executor(), [error, done = std::forward<Handler>(done)]() mutable { done(error); });
    return;
  }
  socket.async_connect(to, std::forward<Handler>(done));
}

// ---------------------------------------------------------------------------
// The loops and what runs on them.

class Battle;

// Connects from the next source address and does the TLS handshake, as a game
// does, then `done(error)`.
template <typename Done>
void connect_secured(Stream& stream, Run& run, const tcp::endpoint& server, Done done) {
  connect_from_own_address(stream.next_layer(), run, server,
                           [&stream, done = std::move(done)](const std::error_code& error) mutable {
    if (error) {
      done(error);
      return;
    }
    std::error_code ignored;
    stream.lowest_layer().set_option(tcp::no_delay(true), ignored);  // as the game's client does
    stream.async_handshake(asio::ssl::stream_base::client, std::move(done));
  });
}

void close_stream(Stream& stream) {
  std::error_code ignored;
  stream.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
  stream.lowest_layer().close(ignored);
}

// A connection that asks once and goes: the stream and the burst.
struct ShortConnection {
  ShortConnection(asio::io_context& io, asio::ssl::context& tls) : socket(io, tls) {}
  Stream socket;
  std::string line;
  std::array<char, 512> buffer{};
  std::string received;
  Clock::time_point began;
};
using ShortPtr = std::shared_ptr<ShortConnection>;

class ClientLoop {
 public:
  ClientLoop(Run& run, int index, int loops)
      : run_(run), index_(index), loops_(loops), random_(static_cast<std::uint32_t>(index) * 7919u + 17u) {}

  asio::io_context io{1};
  Counters counters;
  DelayHistogram delays;
  std::vector<std::unique_ptr<Battle>> battles;
  std::atomic<int> burst_pending{0};
  std::vector<double> burst_answers_ms;  // read once burst_pending is 0

  Run& run() { return run_; }
  void start_ramp(Clock::time_point start, int per_second);
  void start_churn(int per_second);
  void fire_burst(int count, Clock::time_point deadline);
  void shut_down();  // posts; the loop ends once everything is closed

 private:
  void ramp_next();
  void churn_next();
  void churn_one();
  void finish(const ShortPtr& c);
  void burst_answer(const ShortPtr& c);
  void burst_done(const ShortPtr& c) {
    finish(c);
    burst_pending.fetch_sub(1);
  }
  std::string unknown_code();

  Run& run_;
  const int index_, loops_;
  std::mt19937 random_;
  std::size_t ramped_ = 0;
  Clock::time_point ramp_start_;
  int ramp_per_second_ = 1;
  asio::steady_timer ramp_timer_{io};
  asio::steady_timer churn_timer_{io};
  asio::steady_timer burst_timer_{io};
  Clock::time_point churn_next_;
  Clock::duration churn_period_{};
  long long churned_ = 0;
  std::unordered_map<ShortConnection*, ShortPtr> open_;
  std::vector<ShortPtr> burst_;
};

// Where a battle's two games meet: by code (the host creates the room at its
// process, the guest joins at `guest_at`, which with two processes sends it on
// to the host's), or by quick match for `mode` (the first waits at its process,
// then the second asks at the other; one of them is sent on to the room).
struct Opening {
  int host_at = 0, guest_at = 0;  // processes, by index
  std::string quick_mode;         // empty: by code
};

// Two games in one room.
class Battle {
 public:
  Battle(ClientLoop& loop, int number, int a_pieces, int b_pieces, Opening opening)
      : loop_(loop), run_(loop.run()), timer_(loop.io), opening_(std::move(opening)) {
    a_.name = "Last A" + std::to_string(number);
    b_.name = "Last B" + std::to_string(number);
    a_.prefix = update_prefix(a_.name, a_pieces);
    b_.prefix = update_prefix(b_.name, b_pieces);
  }
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

  void open() {
    state_ = State::Starting;
    timer_.expires_after(START_TIMEOUT);
    timer_.async_wait([this](const std::error_code& error) {
      if (!error && state_ == State::Starting) fail("kein START_GAME innerhalb von 15 s");
    });
    connect(a_, quick() ? encode_line(make_quick_match(opening_.quick_mode)) : run_.create_line, opening_.host_at);
  }
  // Quick matches open one after the other, so that each pairs the two it means to.
  void then_open(Battle* next) { next_in_line_ = next; }

  // What has not come by now stays lost.
  void close() {
    if (state_ == State::Running || state_ == State::Starting || state_ == State::Draining) state_ = State::Finished;
    timer_.cancel();
    for (Side* s : {&a_, &b_}) shut(*s);
  }

  // Results, once the loops have ended.
  bool quick() const { return !opening_.quick_mode.empty(); }
  bool opened() const { return state_ != State::Idle; }
  bool ran() const { return state_ == State::Finished && a_.started && b_.started; }
  bool started() const { return a_.started && b_.started; }
  // Ended because the process holding its room was killed.
  bool ended_by_kill() const { return ended_by_kill_; }
  int redirects() const { return a_.redirects + b_.redirects; }
  long long lost() const { return lost_to(b_, a_) + lost_to(a_, b_); }

 private:
  // Draining: sending has stopped, the updates still on their way are read.
  enum class State { Idle, Starting, Running, Draining, Finished, Failed };

  struct Side {
    std::unique_ptr<Stream> socket_;  // made at the connect
    std::string name;
    std::string prefix;  // its update line up to the stamp
    LineFramer framer;
    std::array<char, RECV_CHUNK_BYTES> buffer{};
    std::string pending, writing;
    bool write_busy = false;
    bool started = false;
    int at = 0;              // the process it is connected to
    unsigned generation = 0; // of its connection: a REDIRECT makes a new one
    int redirects = 0;
    long long sent = 0;      // its updates
    long long expected = 0;  // the next number from the other side
    long long gaps = 0;      // numbers from the other side skipped over
  };

  // Updates `from` sent that `to` never got.
  static long long lost_to(const Side& from, const Side& to) { return to.gaps + std::max(0LL, from.sent - to.expected); }
  bool drained() const { return a_.expected >= b_.sent && b_.expected >= a_.sent; }
  bool reading() const { return state_ == State::Starting || state_ == State::Running || state_ == State::Draining; }

  Side& other(Side& s) { return &s == &a_ ? b_ : a_; }

  // A new connection for `s` (the first, or the one a REDIRECT asks for: what
  // the old one still does is ignored from here on).
  void connect(Side& s, std::string first_line, int at) {
    shut(s);
    const unsigned generation = ++s.generation;
    s.at = at;
    s.pending.clear();
    s.write_busy = false;
    s.socket_ = std::make_unique<Stream>(loop_.io, run_.tls);
    connect_secured(*s.socket_, run_, run_.servers[static_cast<std::size_t>(at)],
                    [this, &s, generation, first_line = std::move(first_line)](const std::error_code& error) {
      if (state_ != State::Starting || generation != s.generation) return;
      if (error) {
        fail("Verbindungsaufbau: " + error.message());
        return;
      }
      s.framer = LineFramer{};
      send(s, first_line);
      read(s);
    });
  }

  void read(Side& s) {
    const unsigned generation = s.generation;
    s.socket_->async_read_some(asio::buffer(s.buffer), [this, &s, generation](const std::error_code& error,
                                                                              std::size_t bytes) {
      if (!reading() || generation != s.generation) return;
      if (error) {
        fail(error == asio::error::eof ? std::string("Server hat die Verbindung beendet")
                                       : "Lesefehler: " + error.message());
        return;
      }
      loop_.counters.bytes_received.add(static_cast<long long>(bytes));
      const bool kept = s.framer.feed_lines(std::string_view(s.buffer.data(), bytes),
                                            [this, &s](std::string_view line) { on_line(s, line); });
      if (!kept) fail("überlange Zeile vom Server");
      if (reading() && generation == s.generation) read(s);
    });
  }

  void send(Side& s, std::string_view line) {
    s.pending.append(line);
    if (s.pending.size() > MAX_SEND_BACKLOG) {
      fail("der Server nimmt keine Zeilen mehr ab");
      return;
    }
    if (!s.write_busy) write_next(s);
  }

  void write_next(Side& s) {
    s.writing.swap(s.pending);
    s.pending.clear();
    s.write_busy = true;
    const unsigned generation = s.generation;
    asio::async_write(*s.socket_, asio::buffer(s.writing), [this, &s, generation](const std::error_code& error,
                                                                                  std::size_t bytes) {
      if (generation != s.generation) return;
      s.write_busy = false;
      if (state_ == State::Finished || state_ == State::Failed) return;
      if (error) {
        fail("Schreibfehler: " + error.message());
        return;
      }
      loop_.counters.bytes_sent.add(static_cast<long long>(bytes));
      if (!s.pending.empty()) write_next(s);
    });
  }

  void on_line(Side& s, std::string_view line) {
    if (!reading()) return;
    if (line.starts_with(UPDATE_OPEN)) {
      on_update(s, line);
      return;
    }
    const std::optional<Message> message = parse_message(line);
    if (!message) return;
    const std::string type = message_type(*message);
    if (quick()) trace_ += (&s == &a_ ? " A:" : " B:") + type;  // what a failed quick match shows
    if (type == msg::ROOM_CREATED && &s == &a_) {
      const Message* code = find_member(*message, "code");
      if (code == nullptr || !code->is_string() || !is_room_code(code->get<std::string>())) {
        fail("ROOM_CREATED ohne gültigen Code");
        return;
      }
      code_ = code->get<std::string>();
      {
        std::lock_guard lock(run_.codes_mutex);
        run_.codes.insert(code_);
      }
      connect(b_, encode_line(make_join_room(code_)), opening_.guest_at);
    } else if (type == msg::QUEUED && &s == &a_ && quick() && !b_.socket_) {
      connect(b_, encode_line(make_quick_match(opening_.quick_mode)), opening_.guest_at);
    } else if (type == msg::MATCHED) {
      const Message* code = find_member(*message, "code");
      if (code != nullptr && code->is_string()) code_ = code->get<std::string>();
    } else if (type == msg::REDIRECT) {
      // As the game does: once, to the process that holds the room.
      const std::optional<RedirectView> to = read_redirect(*message);
      const int at = to && to->host == "127.0.0.1" ? run_.process_at(to->port) : -1;
      if (at < 0 || s.redirects > 0) {
        fail("REDIRECT, dem nicht zu folgen ist: " + std::string(line));
        return;
      }
      ++s.redirects;
      code_ = to->code;
      connect(s, encode_line(make_join_room(to->code)), at);
    } else if (type == msg::WELCOME) {
      send(s, encode_line(make_set_name(s.name)));
      send(s, encode_line(make_ready(true)));
    } else if (type == msg::START_GAME) {
      s.started = true;
      if (a_.started && b_.started) {
        if (a_.at != b_.at) {
          fail("die beiden sitzen in Räumen verschiedener Prozesse");
          return;
        }
        room_at_ = a_.at;
        if (room_at_ == Run::KILLED && run_.servers.size() > 1) {
          std::lock_guard lock(run_.codes_mutex);
          run_.running_at_killed.push_back(code_);
        }
        begin();
        open_next();
      }
    } else if (type == msg::ERROR_MESSAGE) {
      fail("ERROR: " + error_text(*message));
    } else if (type == msg::OPPONENT_DISCONNECTED) {
      fail("OPPONENT_DISCONNECTED");
    }
  }

  // An update of the other side, as the server relayed it.
  void on_update(Side& s, std::string_view line) {
    const Side& from = other(s);
    const std::optional<Stamp> stamp =
        line.starts_with(from.prefix) ? read_stamp(line.substr(from.prefix.size())) : std::nullopt;
    if (!stamp) {
      loop_.counters.changed.add();
      return;
    }
    if (stamp->seq < s.expected) {
      loop_.counters.reordered.add();
      return;
    }
    if (stamp->seq > s.expected) {
      s.gaps += stamp->seq - s.expected;
      loop_.counters.gaps.add(stamp->seq - s.expected);
    }
    s.expected = stamp->seq + 1;
    loop_.counters.received.add();
    loop_.delays.add(now_us() - stamp->sent_us);
    if (state_ == State::Draining && drained()) finish_draining();
  }

  void finish_draining() {
    state_ = State::Finished;
    loop_.counters.battles_draining.add(-1);
  }

  void begin() {
    state_ = State::Running;
    loop_.counters.battles_running.add();
    next_ = Clock::now();
    tick();
  }

  void tick() {
    if (!run_.sending) {
      state_ = State::Draining;
      loop_.counters.battles_running.add(-1);
      loop_.counters.battles_draining.add();
      if (drained()) finish_draining();
      return;
    }
    for (Side* s : {&a_, &b_}) {
      line_ = s->prefix;
      append_stamp(line_, s->sent, now_us());
      ++s->sent;
      loop_.counters.sent.add();
      send(*s, line_);
      if (state_ != State::Running) return;
    }
    // A loop that fell a whole period behind skips ticks rather than sending a
    // bunch at once: the game does not catch up either.
    next_ += UPDATE_PERIOD;
    if (const auto now = Clock::now(); now >= next_ + UPDATE_PERIOD) {
      const auto behind = (now - next_) / UPDATE_PERIOD;
      loop_.counters.late_ticks.add(static_cast<long long>(behind));
      next_ += behind * UPDATE_PERIOD;
    }
    timer_.expires_at(next_);
    timer_.async_wait([this](const std::error_code& error) {
      if (!error && state_ == State::Running) tick();
    });
  }

  void open_next() {
    Battle* next = std::exchange(next_in_line_, nullptr);
    if (next == nullptr || !run_.sending || run_.killed) return;
    asio::post(next->loop_.io, [next] { next->open(); });
  }

  void fail(const std::string& reason) {
    if (state_ == State::Failed || state_ == State::Finished) return;
    open_next();
    const int at = room_at_ >= 0 ? room_at_ : a_.at;
    ended_by_kill_ = run_.killed && at == Run::KILLED;
    if (state_ == State::Running) loop_.counters.battles_running.add(-1);
    if (state_ == State::Draining) loop_.counters.battles_draining.add(-1);
    state_ = State::Failed;
    loop_.counters.battles_failed.add();
    run_.notes.add((ended_by_kill_ ? "Duell beim beendeten Prozess: " : "Duell: ") + reason +
                   (quick() && !ended_by_kill_ ? " (schnelles Spiel," + trace_ + ")" : ""));
    timer_.cancel();
    for (Side* s : {&a_, &b_}) shut(*s);
  }

  static void shut(Side& s) {
    if (s.socket_) close_stream(*s.socket_);
  }

  ClientLoop& loop_;
  Run& run_;
  State state_ = State::Idle;
  Side a_, b_;
  asio::steady_timer timer_;  // the start timeout, then the ticks
  Clock::time_point next_;
  std::string line_;
  const Opening opening_;
  std::string code_;
  std::string trace_;  // quick matches: the lines' types each side got
  int room_at_ = -1;  // the process holding the room, once both are in
  bool ended_by_kill_ = false;
  Battle* next_in_line_ = nullptr;
};

void ClientLoop::start_ramp(Clock::time_point start, int per_second) {
  asio::post(io, [this, start, per_second] {
    ramp_start_ = start;
    ramp_per_second_ = per_second;
    ramp_next();
  });
}

// Battle i of all opens at start + i / per_second; this loop holds every
// loops_-th of them.
void ClientLoop::ramp_next() {
  while (ramped_ < battles.size()) {
    const auto global = static_cast<long long>(ramped_) * loops_ + index_;
    const Clock::time_point due = ramp_start_ + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(static_cast<double>(global) /
                                                                                  ramp_per_second_));
    if (!run_.sending) return;
    if (battles[ramped_]->quick()) {  // opened one after the other, not by the ramp
      ++ramped_;
      continue;
    }
    if (due > Clock::now()) {
      ramp_timer_.expires_at(due);
      ramp_timer_.async_wait([this](const std::error_code& error) {
        if (!error) ramp_next();
      });
      return;
    }
    battles[ramped_++]->open();
  }
}

void ClientLoop::start_churn(int per_second) {
  if (per_second <= 0) return;
  asio::post(io, [this, per_second] {
    churn_period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / per_second));
    churn_next_ = Clock::now();
    churn_next();
  });
}

void ClientLoop::churn_next() {
  if (!run_.sending) return;
  churn_one();
  churn_next_ += churn_period_;
  if (const auto now = Clock::now(); now >= churn_next_ + 1s) churn_next_ = now;  // no catching up in a heap
  churn_timer_.expires_at(churn_next_);
  churn_timer_.async_wait([this](const std::error_code& error) {
    if (!error) churn_next();
  });
}

std::string ClientLoop::unknown_code() {
  std::uniform_int_distribution<int> digits(100000, 999999);
  for (;;) {
    std::string code = std::to_string(digits(random_));
    std::lock_guard lock(run_.codes_mutex);
    if (!run_.codes.contains(code)) return code;
  }
}

// Connects, says one line (every other one an unknown code, the rest a new
// room) and closes as soon as it is written.
void ClientLoop::churn_one() {
  if (open_.size() >= MAX_SHORT_OPEN) {
    counters.churn_skipped.add();
    return;
  }
  auto c = std::make_shared<ShortConnection>(io, run_.tls);
  c->line = churned_++ % 2 == 0 ? encode_line(make_join_room(unknown_code())) : run_.create_line;
  open_.emplace(c.get(), c);
  connect_secured(c->socket, run_, run_.servers.front(), [this, c](const std::error_code& error) {
    if (!open_.contains(c.get())) return;
    if (error) {
      counters.churn_failed.add();
      run_.notes.add("Kurzverbindung: " + error.message());
      finish(c);
      return;
    }
    asio::async_write(c->socket, asio::buffer(c->line), [this, c](const std::error_code& written, std::size_t) {
      if (!open_.contains(c.get())) return;
      if (written) {
        counters.churn_failed.add();
        run_.notes.add("Kurzverbindung: " + written.message());
      } else {
        counters.churn_made.add();
      }
      finish(c);
    });
  });
}

void ClientLoop::finish(const ShortPtr& c) {
  close_stream(c->socket);
  open_.erase(c.get());
}

// `count` connects at once, each asking for a room; what has no answer by
// `deadline` counts as unanswered.
void ClientLoop::fire_burst(int count, Clock::time_point deadline) {
  burst_pending += count;
  asio::post(io, [this, count, deadline] {
    for (int i = 0; i < count; ++i) {
      auto c = std::make_shared<ShortConnection>(io, run_.tls);
      c->line = run_.create_line;
      c->began = Clock::now();
      open_.emplace(c.get(), c);
      burst_.push_back(c);
      connect_secured(c->socket, run_, run_.servers.front(), [this, c](const std::error_code& error) {
        if (!open_.contains(c.get())) return;
        if (error) {
          counters.burst_failed.add();
          run_.notes.add("Ansturm: " + error.message());
          burst_done(c);
          return;
        }
        asio::async_write(c->socket, asio::buffer(c->line), [this, c](const std::error_code& written, std::size_t) {
          if (!open_.contains(c.get())) return;
          if (written) {
            counters.burst_failed.add();
            run_.notes.add("Ansturm: " + written.message());
            burst_done(c);
            return;
          }
          burst_answer(c);
        });
      });
    }
    burst_timer_.expires_at(deadline);
    burst_timer_.async_wait([this](const std::error_code& error) {
      if (error) return;
      for (const ShortPtr& c : burst_) {
        if (!open_.contains(c.get())) continue;
        counters.burst_unanswered.add();
        burst_done(c);
      }
      burst_.clear();
    });
  });
}

void ClientLoop::burst_answer(const ShortPtr& c) {
  c->socket.async_read_some(asio::buffer(c->buffer), [this, c](const std::error_code& error, std::size_t bytes) {
    if (!open_.contains(c.get())) return;
    if (error) {
      counters.burst_failed.add();
      run_.notes.add("Ansturm: " + (error == asio::error::eof ? std::string("ohne Antwort getrennt") : error.message()));
      burst_done(c);
      return;
    }
    c->received.append(c->buffer.data(), bytes);
    const auto end = c->received.find('\n');
    if (end == std::string::npos) {
      burst_answer(c);
      return;
    }
    const std::optional<Message> answer = parse_message(std::string_view(c->received).substr(0, end));
    const std::string type = answer ? message_type(*answer) : std::string();
    if (type == msg::ROOM_CREATED) {
      counters.burst_created.add();
      burst_answers_ms.push_back(seconds_since(c->began) * 1000.0);
    } else {
      counters.burst_refused.add();
      run_.notes.add("Ansturm: " + (type == msg::ERROR_MESSAGE ? "ERROR: " + error_text(*answer) : "Antwort " + type));
    }
    burst_done(c);
  });
}

void ClientLoop::shut_down() {
  asio::post(io, [this] {
    ramp_timer_.cancel();
    churn_timer_.cancel();
    burst_timer_.cancel();
    for (auto& battle : battles) battle->close();
    for (auto& [raw, c] : std::unordered_map(open_)) finish(c);
    io.stop();
  });
}

// ---------------------------------------------------------------------------
// The server process.

class ServerProcess {
 public:
  ~ServerProcess() { end(); }

  // Starts it and waits until it says where it listens; false with the reason
  // on standard error.
  bool start(const std::vector<std::string>& args, bool shared_directory) {
    // Without DB_HOST the server keeps its rooms in memory, as a single process does.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      if (shared_directory || std::strncmp(*e, "DB_", 3) != 0) environment.emplace_back(*e);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      // The server must not outlive this tool, however it ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      ::dup2(pipe_ends[1], STDERR_FILENO);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    pid_ = child;
    ::close(pipe_ends[1]);
    log_fd_ = pipe_ends[0];

    constexpr std::string_view LISTENING = "Spielserver lauscht auf 127.0.0.1:";
    const auto deadline = Clock::now() + SERVER_START;
    std::string text;
    for (;;) {
      for (std::size_t nl; (nl = text.find('\n')) != std::string::npos;) {
        const std::string line = text.substr(0, nl);
        text.erase(0, nl + 1);
        count_line(line);
        if (const auto at = line.find(LISTENING); at != std::string::npos) {
          port_ = std::atoi(line.c_str() + at + LISTENING.size());
          if (port_ > 0) {
            log_reader_ = std::thread([this, rest = std::move(text)]() mutable { read_log(std::move(rest)); });
            return true;
          }
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd readable{log_fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(log_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    std::fprintf(stderr, "Der Spielserver %s startet nicht.\n", args[0].c_str());
    return false;
  }

  pid_t pid() const { return pid_.load(); }
  int port() const { return port_; }

  // SIGTERM, then SIGKILL when it has not ended in time. True when it ended
  // by itself with status 0.
  bool end() {
    const pid_t pid = pid_.load();
    if (pid <= 0) return false;
    ::kill(pid, SIGTERM);
    int status = 0;
    bool exited = false;
    const auto deadline = Clock::now() + SERVER_END;
    while (Clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    if (!exited) {
      std::fprintf(stderr, "Der Spielserver endet nicht auf SIGTERM; er wird abgeschossen.\n");
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    pid_ = -1;
    close_log();
    return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // As a crash would end it.
  void kill_hard() {
    const pid_t pid = pid_.load();
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid_ = -1;
    close_log();
  }

  // For the watchdog: no waiting, no locks.
  void kill_now() const {
    if (const pid_t pid = pid_.load(); pid > 0) ::kill(pid, SIGKILL);
  }

  // Log lines by syslog level ("<3>...": error, 4 warning, 5 notice, ...).
  std::array<long long, 8> log_levels() const {
    std::lock_guard lock(log_mutex_);
    return levels_;
  }

 private:
  // Once the process has ended: its end of the pipe is closed, the reader ends.
  void close_log() {
    if (log_reader_.joinable()) log_reader_.join();
    if (log_fd_ >= 0) ::close(log_fd_);
    log_fd_ = -1;
  }

  void read_log(std::string text) {
    char buffer[4096];
    for (;;) {
      for (std::size_t nl; (nl = text.find('\n')) != std::string::npos;) {
        count_line(text.substr(0, nl));
        text.erase(0, nl + 1);
      }
      const ssize_t n = ::read(log_fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Errors and warnings are shown (the first few); everything is counted.
  void count_line(const std::string& line) {
    const int level = line.size() > 2 && line[0] == '<' && line[1] >= '0' && line[1] <= '7' ? line[1] - '0' : 6;
    std::lock_guard lock(log_mutex_);
    ++levels_[static_cast<std::size_t>(level)];
    if (level <= 4 && ++shown_ <= 20) std::fprintf(stderr, "Server: %s\n", line.c_str());
  }

  std::atomic<pid_t> pid_{-1};  // the watchdog reads it
  int log_fd_ = -1;
  int port_ = 0;
  std::thread log_reader_;
  mutable std::mutex log_mutex_;
  std::array<long long, 8> levels_{};
  int shown_ = 0;
};

// Cuts everything off when the run has not ended by `deadline`.
class Watchdog {
 public:
  Watchdog(const std::vector<const ServerProcess*>& servers, Clock::time_point deadline)
      : thread_([this, servers, deadline] {
          std::unique_lock lock(mutex_);
          if (wake_.wait_until(lock, deadline, [this] { return done_; })) return;
          std::fprintf(stderr, "Zeitlimit überschritten: der Lastlauf wird abgebrochen.\n");
          std::fflush(stdout);
          for (const ServerProcess* server : servers) server->kill_now();
          ::_exit(1);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// The first line the server answers `line` with on a fresh connection from an
// address of its own; empty when none came within `patience`.
std::string ask_once(Run& run, const tcp::endpoint& to, const std::string& line, Clock::duration patience) {
  asio::io_context io;
  tcp::socket socket(io);
  std::array<char, 512> buffer{};
  std::string answer;
  std::function<void()> read_more = [&] {
    socket.async_read_some(asio::buffer(buffer), [&](const std::error_code& error, std::size_t bytes) {
      if (error) return;
      answer.append(buffer.data(), bytes);
      if (answer.find('\n') == std::string::npos) read_more();
    });
  };
  connect_from_own_address(socket, run, to, [&](const std::error_code& error) {
    if (error) return;
    asio::async_write(socket, asio::buffer(line), [&](const std::error_code& written, std::size_t) {
      if (!written) read_more();
    });
  });
  io.run_for(patience);
  const auto end = answer.find('\n');
  return end == std::string::npos ? std::string() : answer.substr(0, end);
}

// After the second process is killed: how long its rooms stay in the shared
// directory, as the first answers a join for one of their codes (REDIRECT to
// the dead process while its rows count, then "no such room").
class DirectoryProbe {
 public:
  DirectoryProbe(Run& run, std::string code)
      : killed_at_(Clock::now()), thread_([this, &run, code = std::move(code)] { probe(run, code); }) {}
  ~DirectoryProbe() {
    stop_ = true;
    thread_.join();
  }
  DirectoryProbe(const DirectoryProbe&) = delete;
  DirectoryProbe& operator=(const DirectoryProbe&) = delete;

  bool done() const { return done_; }
  // Read once done(): seconds from the kill to the first "no such room".
  std::optional<double> gone_after() const { return gone_after_; }
  int redirects() const { return redirects_; }
  int unanswered() const { return unanswered_; }

  static constexpr auto PATIENCE = 45s;  // then it counts as never gone

 private:
  void probe(Run& run, const std::string& code) {
    const std::string join = encode_line(make_join_room(code));
    while (!stop_ && Clock::now() < killed_at_ + PATIENCE) {
      const auto asked = Clock::now();
      const std::optional<Message> answer = parse_message(ask_once(run, run.servers.front(), join, 3s));
      const std::string type = answer ? message_type(*answer) : std::string();
      if (type == msg::ERROR_MESSAGE) {
        gone_after_ = seconds_since(killed_at_);
        break;
      }
      (type == msg::REDIRECT ? redirects_ : unanswered_) += 1;
      std::this_thread::sleep_until(asked + 500ms);
    }
    done_ = true;
  }

  const Clock::time_point killed_at_;
  std::atomic<bool> stop_{false}, done_{false};
  std::optional<double> gone_after_;
  int redirects_ = 0, unanswered_ = 0;
  std::thread thread_;
};

double own_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Both the tool and the server (which inherits it) need a descriptor per connection.
rlim_t raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// Everything the loops counted, added up.
struct Totals {
  long long sent = 0, received = 0, gaps = 0, reordered = 0, changed = 0, late_ticks = 0;
  long long bytes_sent = 0, bytes_received = 0;
  long long battles_running = 0, battles_draining = 0, battles_failed = 0;
  long long churn_made = 0, churn_failed = 0, churn_skipped = 0;
  long long burst_created = 0, burst_refused = 0, burst_unanswered = 0, burst_failed = 0;
  long long max_delay_us = 0;
  std::vector<std::uint64_t> delays;

  explicit Totals(const std::vector<std::unique_ptr<ClientLoop>>& loops) {
    for (const auto& loop : loops) {
      const Counters& c = loop->counters;
      sent += c.sent.get();
      received += c.received.get();
      gaps += c.gaps.get();
      reordered += c.reordered.get();
      changed += c.changed.get();
      late_ticks += c.late_ticks.get();
      bytes_sent += c.bytes_sent.get();
      bytes_received += c.bytes_received.get();
      battles_running += c.battles_running.get();
      battles_draining += c.battles_draining.get();
      battles_failed += c.battles_failed.get();
      churn_made += c.churn_made.get();
      churn_failed += c.churn_failed.get();
      churn_skipped += c.churn_skipped.get();
      burst_created += c.burst_created.get();
      burst_refused += c.burst_refused.get();
      burst_unanswered += c.burst_unanswered.get();
      burst_failed += c.burst_failed.get();
      max_delay_us = std::max(max_delay_us, loop->delays.max_us());
      loop->delays.add_to(delays);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = parse_options(argc, argv);
  if (!parsed) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const Options& options = *parsed;
  ::signal(SIGPIPE, SIG_IGN);
  const auto hard_deadline = Clock::now() + std::chrono::seconds(options.seconds) + HARD_MARGIN;
  const rlim_t descriptors = raise_descriptor_limit();

  Run run;
  {
    RoomSettings settings;
    settings.server_name = "Lastlauf";
    settings.mode = std::string(MODE_RACE);
    settings.target_height = 15.0;
    settings.drop_seconds = 10.0;
    run.create_line = encode_line(make_create_room(settings));
  }
  // The stamped lines must be what the server passes on unread; a change in
  // the writer that breaks this would measure the slow path instead.
  for (const int pieces : {SMALL_TOWER, LARGE_TOWER}) {
    std::string line = update_prefix("Last A1", pieces);
    append_stamp(line, 123456, now_us());
    line.pop_back();
    if (!relays_as_is(line)) {
      std::fprintf(stderr, "Die Zustandszeile (%d Teile) ist nicht in der Form, die der Server unverändert weiterreicht.\n",
                   pieces);
      return 1;
    }
  }

  const bool shared = options.processes > 1;
  if (shared) {
    const char* host = std::getenv("DB_HOST");
    if (host == nullptr || std::string_view(host) != "127.0.0.1") {
      std::fputs("--processes 2 braucht eine Datenbank auf 127.0.0.1 in DB_HOST (und DB_PORT, DB_USER, "
                 "DB_PASSWORD, DB_NAME).\n", stderr);
      return 2;
    }
  }
  // Started before the loops' threads exist (fork). With the limits they have
  // for players: every connection comes from an address of its own.
  ServerProcess server, second;
  std::vector<std::string> args = {WT_SERVER_BINARY, "--bind", "127.0.0.1", "--port", "0"};
  if (options.server_threads > 0) {
    args.insert(args.end(), {"--threads", std::to_string(options.server_threads)});
  }
  // TLS as in a deployment, from an authority made for this run.
  const wt::test::TestAuthority authority;
  args.insert(args.end(), {"--tls-cert", authority.chain_file(), "--tls-key", authority.key_file()});
  run.tls.load_verify_file(authority.ca_file());
  run.tls.set_verify_mode(asio::ssl::verify_peer);
  if (shared) args.insert(args.end(), {"--public-address", "127.0.0.1"});
  if (!server.start(args, shared) || (shared && !second.start(args, shared))) return 1;
  Watchdog watchdog({&server, &second}, hard_deadline);
  for (const ServerProcess* process : {&server, &second}) {
    if (process->port() == 0) continue;
    run.servers.emplace_back(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(process->port()));
  }
  if (shared) {
    std::printf("second server %d on 127.0.0.1:%d, both with the directory in database %s; the second is killed "
                "(SIGKILL) at %d s\n",
                static_cast<int>(second.pid()), second.port(), std::getenv("DB_NAME"), options.kill_at);
  }

  const ProcessReading at_start = read_process(server.pid());
  const std::size_t small_bytes = update_prefix("Last A1000", SMALL_TOWER).size() + 40;
  const std::size_t large_bytes = update_prefix("Last A1000", LARGE_TOWER).size() + 40;
  std::printf("server %d on 127.0.0.1:%d; at start %ld KiB, %d fds, %d threads; descriptor limit %llu\n",
              static_cast<int>(server.pid()), server.port(), at_start.rss_kib, at_start.fds, at_start.threads,
              static_cast<unsigned long long>(descriptors));
  const auto needed = static_cast<rlim_t>(2 * options.battles + options.burst + options.churn_per_second + 100);
  if (descriptors < needed) {
    std::printf("warning: %llu descriptors may not be enough for this load\n",
                static_cast<unsigned long long>(descriptors));
  }

  // The loops, and the battles spread over them (battle i on loop i mod n).
  const int loop_count = options.client_threads;
  std::vector<std::unique_ptr<ClientLoop>> loops;
  for (int i = 0; i < loop_count; ++i) loops.push_back(std::make_unique<ClientLoop>(run, i, loop_count));
  int players = 0, large_players = 0;
  const auto next_pieces = [&] {
    // Spread evenly: player k is large when the share's running count steps up.
    const bool large = (players + 1) * options.large_share / 100 > players * options.large_share / 100;
    ++players;
    large_players += large ? 1 : 0;
    return large ? LARGE_TOWER : SMALL_TOWER;
  };
  // By code: hosts spread over the processes, each guest asks at the next one.
  // Quick matches: two lines (one per mode), the two of a pair at different processes.
  const int processes = static_cast<int>(run.servers.size());
  std::array<Battle*, 2> last_quick{nullptr, nullptr};
  std::array<std::pair<Battle*, ClientLoop*>, 2> first_quick{};
  for (int i = 0; i < options.battles + options.quick_matches; ++i) {
    ClientLoop& loop = *loops[static_cast<std::size_t>(i % loop_count)];
    const int a_pieces = next_pieces();
    const int b_pieces = next_pieces();
    const int k = i - options.battles;  // the quick match's number
    Opening opening{(k < 0 ? i : k / 2) % processes, 0, {}};
    opening.guest_at = (opening.host_at + 1) % processes;
    if (k >= 0) opening.quick_mode = std::string(k % 2 == 0 ? MODE_RACE : MODE_SURVIVAL);
    loop.battles.push_back(std::make_unique<Battle>(loop, i + 1, a_pieces, b_pieces, std::move(opening)));
    if (k < 0) continue;
    Battle* battle = loop.battles.back().get();
    if (last_quick[k % 2] != nullptr) {
      last_quick[k % 2]->then_open(battle);
    } else {
      first_quick[k % 2] = {battle, &loop};
    }
    last_quick[k % 2] = battle;
  }
  const int ramp_rate = std::max(RAMP_BATTLES_PER_SECOND, (options.battles + MAX_RAMP_SECONDS - 1) / MAX_RAMP_SECONDS);
  const double ramp_seconds = static_cast<double>(options.battles) / ramp_rate;
  std::printf("%d battles opened over %.1f s, updates every %lld ms: %d players send %d pieces (%zu bytes a line), "
              "%d send %d (%zu bytes)\n",
              options.battles, ramp_seconds, static_cast<long long>(UPDATE_PERIOD.count()), players - large_players,
              SMALL_TOWER, small_bytes, large_players, LARGE_TOWER, large_bytes);
  std::printf("then a burst of %d connects and %d short-lived connections a second; %d client loops, server loops: %s\n",
              options.burst, options.churn_per_second, loop_count,
              options.server_threads > 0 ? std::to_string(options.server_threads).c_str() : "one per core");
  std::fflush(stdout);

  std::vector<std::thread> threads;
  for (auto& loop : loops) {
    threads.emplace_back([&io = loop->io] {
      auto guard = asio::make_work_guard(io);
      io.run();
    });
  }
  const double cpu_at_start = own_cpu_seconds();
  const auto begin = Clock::now();
  const auto end = begin + std::chrono::seconds(options.seconds);
  for (auto& loop : loops) loop->start_ramp(begin, ramp_rate);

  // The run: samples, and the burst and the stream once the battles are seated.
  const auto ramp_end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ramp_seconds));
  bool burst_fired = false;
  double burst_at = 0.0;
  const auto fire = [&] {
    burst_fired = true;
    burst_at = seconds_since(begin);
    const auto deadline = Clock::now() + GAME_SERVER_TIMEOUT;
    for (int i = 0; i < loop_count; ++i) {
      const int share = options.burst / loop_count + (i < options.burst % loop_count ? 1 : 0);
      const int churn = options.churn_per_second / loop_count + (i < options.churn_per_second % loop_count ? 1 : 0);
      if (share > 0) loops[static_cast<std::size_t>(i)]->fire_burst(share, deadline);
      loops[static_cast<std::size_t>(i)]->start_churn(churn);
    }
    for (auto [battle, loop] : first_quick) {
      if (battle != nullptr) asio::post(loop->io, [battle = battle] { battle->open(); });
    }
  };
  // The kill, and the watch on the directory after it.
  std::unique_ptr<DirectoryProbe> probe;
  double killed_at = 0.0;
  std::size_t battles_at_killed = 0;
  const auto kill_second = [&] {
    std::string code;
    {
      std::lock_guard lock(run.codes_mutex);
      battles_at_killed = run.running_at_killed.size();
      if (!run.running_at_killed.empty()) code = run.running_at_killed.front();
    }
    run.killed = true;
    killed_at = seconds_since(begin);
    second.kill_hard();
    if (!code.empty()) probe = std::make_unique<DirectoryProbe>(run, code);
    std::printf("t=%4.0f s  second server killed (SIGKILL) with %zu battles running in its rooms\n", killed_at,
                battles_at_killed);
    std::fflush(stdout);
  };
  ProcessReading peak = at_start;
  ProcessReading second_peak = shared ? read_process(second.pid()) : ProcessReading{};
  double second_cpu_start = second_peak.cpu_seconds, second_cpu_before = second_cpu_start;
  double second_cpu_total = 0.0;
  const auto second_cpu = [&](double interval) -> std::string {
    if (!shared || second.pid() <= 0) return {};
    const ProcessReading r = read_process(second.pid());
    second_peak.rss_kib = std::max(second_peak.rss_kib, r.rss_kib);
    const double used = r.cpu_seconds - second_cpu_before;
    second_cpu_before = r.cpu_seconds;
    second_cpu_total = r.cpu_seconds - second_cpu_start;
    return "  second server cpu " + std::to_string(static_cast<int>(std::lround(100.0 * used / interval))) + "% " +
           std::to_string(r.rss_kib) + " KiB";
  };
  std::vector<std::uint64_t> previous_delays(DelayHistogram::BUCKETS);
  long long previous_sent = 0, previous_received = 0;
  double previous_server_cpu = at_start.cpu_seconds, previous_cpu = cpu_at_start;
  auto previous_sample = begin;
  auto next_sample = begin + std::chrono::seconds(options.sample_seconds);
  while (Clock::now() < end) {
    std::this_thread::sleep_until(std::min({end, next_sample, Clock::now() + 100ms}));
    if (shared && !run.killed && Clock::now() >= begin + std::chrono::seconds(options.kill_at)) kill_second();
    if (!burst_fired) {
      const Totals t(loops);
      const bool seated = t.battles_running + t.battles_failed >= options.battles;
      if ((seated && Clock::now() >= ramp_end) || Clock::now() >= ramp_end + SEATING_PATIENCE) fire();
    }
    if (Clock::now() < next_sample) continue;
    next_sample += std::chrono::seconds(options.sample_seconds);
    const Totals t(loops);
    const ProcessReading r = read_process(server.pid());
    peak.rss_kib = std::max(peak.rss_kib, r.rss_kib);
    peak.fds = std::max(peak.fds, r.fds);
    peak.threads = std::max(peak.threads, r.threads);
    const double cpu = own_cpu_seconds();
    const double interval = seconds_since(previous_sample);
    std::vector<std::uint64_t> recent(t.delays);
    for (std::size_t i = 0; i < recent.size(); ++i) recent[i] -= previous_delays[i];
    std::printf("t=%4.0f s  battles %lld running %lld failed  updates/s %.0f sent %.0f received  lost %lld "
                "reordered %lld  delay p50 %.2f p99 %.2f ms  server cpu %3.0f%% %ld KiB %d fds %d threads  "
                "tool cpu %3.0f%%%s\n",
                seconds_since(begin), t.battles_running, t.battles_failed,
                static_cast<double>(t.sent - previous_sent) / interval,
                static_cast<double>(t.received - previous_received) / interval, t.gaps, t.reordered,
                percentile_ms(recent, 0.5), percentile_ms(recent, 0.99),
                100.0 * (r.cpu_seconds - previous_server_cpu) / interval, r.rss_kib, r.fds, r.threads,
                100.0 * (cpu - previous_cpu) / interval, second_cpu(interval).c_str());
    std::fflush(stdout);
    previous_delays = t.delays;
    previous_sent = t.sent;
    previous_received = t.received;
    previous_server_cpu = r.cpu_seconds;
    previous_cpu = cpu;
    previous_sample = Clock::now();
  }

  // Sending stops; every battle reads on until the other side's last update
  // has come (so what is missing at the end was lost, not still on its way),
  // at most CATCH_UP; the burst ends.
  run.sending = false;
  if (!burst_fired) fire();
  const double run_seconds = seconds_since(begin);
  const auto stopped = Clock::now();
  std::this_thread::sleep_for(UPDATE_PERIOD);
  for (;;) {
    const Totals t(loops);
    int burst_pending = 0;
    for (auto& loop : loops) burst_pending += loop->burst_pending.load();
    if ((t.battles_running == 0 && t.battles_draining == 0 && burst_pending == 0) ||
        Clock::now() >= stopped + CATCH_UP) {
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  const double drain_seconds = seconds_since(stopped);
  while (probe && !probe->done()) std::this_thread::sleep_for(20ms);  // bounded by its patience
  const ProcessReading loaded = read_process(server.pid());
  const double load_cpu = own_cpu_seconds() - cpu_at_start;
  for (auto& loop : loops) loop->shut_down();
  for (auto& t : threads) t.join();

  // The players are gone: the server should be back to its starting descriptors.
  const auto settle = Clock::now() + SETTLE;
  ProcessReading after = read_process(server.pid());
  while (after.fds > at_start.fds && Clock::now() < settle) {
    std::this_thread::sleep_for(50ms);
    after = read_process(server.pid());
  }
  const bool server_ended = server.end();
  const auto levels = server.log_levels();

  const Totals t(loops);
  // The battles the kill ended are counted apart: their last updates died with the process.
  long long lost = 0;
  int opened = 0, ran = 0, by_kill = 0, quick_opened = 0, quick_started = 0, quick_redirected = 0;
  int code_started = 0, code_redirected = 0;
  for (auto& loop : loops) {
    for (auto& battle : loop->battles) {
      if (!battle->opened()) continue;
      const bool redirected = battle->started() && battle->redirects() > 0;
      (battle->quick() ? quick_opened : opened) += 1;
      (battle->quick() ? quick_started : code_started) += battle->started() ? 1 : 0;
      (battle->quick() ? quick_redirected : code_redirected) += redirected ? 1 : 0;
      if (battle->ended_by_kill()) {
        ++by_kill;
        continue;
      }
      lost += battle->lost();
      ran += battle->ran() ? 1 : 0;
    }
  }
  std::vector<double> answers;
  for (auto& loop : loops) answers.insert(answers.end(), loop->burst_answers_ms.begin(), loop->burst_answers_ms.end());
  std::sort(answers.begin(), answers.end());
  const auto answer_at = [&](double p) {
    if (answers.empty()) return 0.0;
    return answers[std::min(answers.size() - 1, static_cast<std::size_t>(p * static_cast<double>(answers.size())))];
  };

  const bool battles_ok = opened == options.battles && ran == opened + quick_opened - by_kill;
  const std::optional<double> gone_after = probe ? probe->gone_after() : std::nullopt;
  const bool shared_ok = !shared || (code_redirected == code_started && quick_started == quick_opened &&
                                     quick_opened > 0 && quick_redirected == quick_started && by_kill > 0 &&
                                     gone_after && *gone_after <= DIRECTORY_LIMIT);
  const bool updates_ok = lost == 0 && t.reordered == 0 && t.changed == 0;
  const bool burst_ok = t.burst_created == options.burst;
  const bool fds_ok = after.fds <= at_start.fds;
  const bool ok = battles_ok && updates_ok && burst_ok && fds_ok && server_ended && shared_ok;

  std::printf("\nsummary after %.0f s of load\n", run_seconds);
  std::printf("  battles: %d by code and %d by quick match opened, %d ran to the end, %lld failed (%d of them "
              "ended with the killed process)\n",
              opened, quick_opened, ran, t.battles_failed, by_kill);
  if (shared) {
    std::printf("  two processes: %d of %d battles by code started after the guest's join was sent on to the "
                "host's process (REDIRECT followed); %d of %d quick matches started across the two "
                "(%d of them with one player sent on)\n",
                code_redirected, code_started, quick_started, quick_opened, quick_redirected);
    std::printf("  kill -9 of the second process at %.1f s with %zu battles running in its rooms: %d battles "
                "ended with it; the first process's battles meanwhile: %d ran to the end, %lld updates lost, "
                "%lld reordered (all counted above)\n",
                killed_at, battles_at_killed, by_kill, ran, lost, t.reordered);
    if (probe) {
      std::printf("  directory: the first process sent a join for one of the dead process's codes there %d "
                  "times, then answered \"no such room\" %s (limit %.0f s)\n",
                  probe->redirects(),
                  gone_after ? ("after " + std::to_string(*gone_after).substr(0, 5) + " s").c_str() : "never",
                  DIRECTORY_LIMIT);
    }
  }
  std::printf("  relayed updates: %lld sent, %lld received, %lld lost, %lld reordered, %lld changed; "
              "%.1f MB sent, %.1f MB received\n",
              t.sent, t.received, lost, t.reordered, t.changed, static_cast<double>(t.bytes_sent) / 1e6,
              static_cast<double>(t.bytes_received) / 1e6);
  std::printf("  after sending stopped: the updates on their way were all read within %.2f s%s\n", drain_seconds,
              drain_seconds >= std::chrono::duration<double>(CATCH_UP).count() ? " (the limit: some never came)" : "");
  std::printf("  relay delay: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n", percentile_ms(t.delays, 0.5),
              percentile_ms(t.delays, 0.99), static_cast<double>(t.max_delay_us) / 1000.0);
  std::printf("  sender ticks skipped (the tool fell behind): %lld\n", t.late_ticks);
  std::printf("  burst of %d connects at %.1f s: %lld got their room within %lld ms (median %.1f ms, max %.1f ms), "
              "%lld refused, %lld unanswered, %lld failed\n",
              options.burst, burst_at, t.burst_created, static_cast<long long>(GAME_SERVER_TIMEOUT.count()),
              answer_at(0.5), answer_at(1.0), t.burst_refused, t.burst_unanswered, t.burst_failed);
  std::printf("  short-lived connections: %lld (%.1f per second), %lld failed, %lld skipped (too many open)\n",
              t.churn_made, static_cast<double>(t.churn_made) / std::max(1.0, run_seconds - burst_at), t.churn_failed,
              t.churn_skipped);
  std::printf("  server cpu: %.1f s (%.0f%% of one core on average)\n", loaded.cpu_seconds - at_start.cpu_seconds,
              100.0 * (loaded.cpu_seconds - at_start.cpu_seconds) / run_seconds);
  std::printf("  server rss KiB: start %ld, peak %ld, under load at the end %ld, after the players left %ld\n",
              at_start.rss_kib, std::max(peak.rss_kib, after.rss_peak_kib), loaded.rss_kib, after.rss_kib);
  std::printf("  server fds: start %d, peak %d, after %d; threads: start %d, peak %d\n", at_start.fds, peak.fds,
              after.fds, at_start.threads, peak.threads);
  if (shared) {
    std::printf("  second server until its kill: cpu %.1f s, rss peak %ld KiB\n", second_cpu_total,
                second_peak.rss_kib);
  }
  std::printf("  load tool cpu: %.1f s (%.0f%% of one core)\n", load_cpu, 100.0 * load_cpu / run_seconds);
  std::printf("  server log: %lld errors, %lld warnings, %lld notices; %s\n", levels[3], levels[4], levels[5],
              server_ended ? "ended cleanly on SIGTERM" : "did NOT end cleanly");
  const auto notes = run.notes.all();
  if (!notes.empty()) std::printf("  failures and refusals:\n");
  for (const auto& [text, count] : notes) std::printf("    %6lld  %s\n", count, text.c_str());
  std::printf("%s\n", ok ? "OK" : "FEHLER");
  return ok ? 0 : 1;
}
