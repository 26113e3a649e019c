#include "net_fixtures.h"

#include "support/env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace wt::test {
namespace {

// Only a numeric address starting with "127." counts; an unset variable or "localhost" does not
// and gets replaced below.
bool is_loopback_target(const std::optional<std::string>& value) { return value && value->rfind("127.", 0) == 0; }

// Discovery must never leave this machine in a test, whatever the runner set:
// when the variable is missing or points elsewhere, it is put on loopback here.
const bool g_runner_kept_discovery_on_loopback = [] {
  // Read before the override, so the stored flag tells what the runner set and not what setenv put
  // there.
  const bool kept = is_loopback_target(process_env("DISCOVERY_BROADCAST_IP"));
  if (!kept) {
    std::printf("DISCOVERY_BROADCAST_IP was not a loopback address; using 127.0.0.1\n");
    setenv("DISCOVERY_BROADCAST_IP", "127.0.0.1", 1);
  }
  return kept;
}();

}  // namespace

bool runner_kept_discovery_on_loopback() { return g_runner_kept_discovery_on_loopback; }

// The condition is tested before the clock, so a zero time-out still gives it a chance, and once
// more at the deadline, so a change during the last sleep counts.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The callbacks capture this object's address: it must outlive the returned registry and must not
// be moved. Registering a code again replaces its entry, and lookups counts misses as well as
// hits.
RoomRegistry FakeRegistry::registry() {
  RoomRegistry r;
  r.register_room = [this](const std::string& code, const RoomEntry& entry) {
    rooms[code] = entry;
    return true;
  };
  r.get_room = [this](const std::string& code) -> std::optional<RoomEntry> {
    ++lookups;
    const auto it = rooms.find(code);
    if (it == rooms.end()) return std::nullopt;
    return it->second;
  };
  r.unregister_room = [this](const std::string& code) {
    rooms.erase(code);
    return true;
  };
  return r;
}

std::unique_ptr<RawPeer> RawPeer::connect(int port) {
  Socket socket = Socket::tcp();
  socket.set_no_delay();
  if (!socket.connect("127.0.0.1", port, 2s)) return nullptr;
  return std::make_unique<RawPeer>(std::move(socket));
}

// Only a failure to build the trust is reported here; with a trust in hand, the other overload
// fills in the error.
std::unique_ptr<RawPeer> RawPeer::connect_tls(int port, const std::string& ca_file, std::string* error) {
  std::string failure;
  const auto trust = TlsClientContext::create(ca_file, failure);
  if (trust) return connect_tls(port, *trust, error);
  if (error != nullptr) *error = failure;
  return nullptr;
}

std::unique_ptr<RawPeer> RawPeer::connect_tls(int port, const TlsClientContext& trust, std::string* error) {
  std::string failure;
  Socket socket = Socket::tcp();
  socket.set_no_delay();
  // A failed TCP connect leaves the reason empty; only the TLS step supplies one. On success
  // *error is not touched.
  if (socket.connect("127.0.0.1", port, 2s)) {
    TlsConnectResult secured = TlsStream::connect(std::move(socket), trust, "127.0.0.1", 5s);
    if (secured.stream) return std::make_unique<RawPeer>(std::move(secured.stream));
    failure = secured.error;
  }
  if (error != nullptr) *error = failure;
  return nullptr;
}

// Generous: a shared test machine can be slow, and only a stuck server should fail.
bool RawPeer::send_raw(std::string_view bytes) { return tls_ ? tls_->send_all(bytes, 20s) : socket_.send_all(bytes, 20s); }

// Does one read. True means bytes arrived, not that a whole message is ready, so callers loop.
// False means time-out or end, and ended_ tells which.
bool RawPeer::read_more(std::chrono::milliseconds timeout, bool parse) {
  if (ended_) return false;
  char buffer[RECV_CHUNK_BYTES];
  ReceiveResult got;
  if (tls_) {
    got = tls_->receive(buffer, sizeof buffer, timeout);
    // Must come before the byte count check below, which would otherwise take a mere time-out for
    // the end of the connection.
    if (got.timed_out) return false;
  } else {
    if (!socket_.wait_readable(timeout)) return false;
    got = socket_.receive(buffer, sizeof buffer);
  }
  // Zero bytes and errors both end the peer for good: later reads return at once.
  if (got.bytes <= 0) {
    ended_ = true;
    return false;
  }
  // Unparsed bytes are dropped without reaching the framer, so their messages cannot be read
  // afterwards.
  if (!parse) return true;
  // One chunk may complete several lines, hence the queue. The line is a view, so it is copied to
  // outlive this call; lines that do not parse are skipped silently.
  framer_.feed_lines(std::string_view(buffer, static_cast<std::size_t>(got.bytes)), [this](std::string_view line) {
    if (std::optional<Message> m = parse_message(line)) pending_.push_back({std::move(*m), std::string(line)});
  });
  return true;
}

// The queue is looked at before the time and ended_, so messages that came in just ahead of a
// close are still handed out.
std::optional<RawPeer::Received> RawPeer::next_received(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pending_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms || ended_) return std::nullopt;
    read_more(left);
  }
  Received first = std::move(pending_.front());
  pending_.erase(pending_.begin());
  return first;
}

std::optional<Message> RawPeer::next(std::chrono::milliseconds timeout) {
  std::optional<Received> got = next_received(timeout);
  if (!got) return std::nullopt;
  return std::move(got->message);
}

// All skipped messages share one deadline and are lost to later calls. Once time is up the wait is
// clamped to 0 ms, which still searches what is already queued and stops when the queue is empty.
std::optional<RawPeer::Received> RawPeer::next_received_of_type(std::string_view type,
                                                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::optional<Received> got = next_received(std::max(left, 0ms));
    if (!got || message_type(got->message) == type) return got;
  }
}

std::optional<Message> RawPeer::next_of_type(std::string_view type, std::chrono::milliseconds timeout) {
  std::optional<Received> got = next_received_of_type(type, timeout);
  if (!got) return std::nullopt;
  return std::move(got->message);
}

std::optional<std::string> RawPeer::next_line_of_type(std::string_view type, std::chrono::milliseconds timeout) {
  std::optional<Received> got = next_received_of_type(type, timeout);
  if (!got) return std::nullopt;
  return std::move(got->line);
}

// With messages_seen the count is the whole queue, including messages left there before this call,
// and they remain readable. Without it, arriving data is discarded.
bool RawPeer::closed_by_peer(std::chrono::milliseconds timeout, int* messages_seen) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ended_ && std::chrono::steady_clock::now() < deadline) {
    read_more(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
              messages_seen != nullptr);
  }
  if (messages_seen != nullptr) *messages_seen = static_cast<int>(pending_.size());
  return ended_;
}

RawServer::RawServer() : listener_(Socket::tcp()) {
  listener_.set_reuse_address();
  // Port 0 lets the system pick a free port, so the real number can be asked for only after the
  // bind.
  listener_.bind("127.0.0.1", 0);
  listener_.listen(4);
  port_ = listener_.local_port();
}

std::unique_ptr<RawPeer> RawServer::accept(std::chrono::milliseconds timeout) {
  if (!listener_.wait_readable(timeout)) return nullptr;
  Socket socket = listener_.accept();
  if (!socket.valid()) return nullptr;
  return std::make_unique<RawPeer>(std::move(socket));
}

void Inbox::poll() {
  for (Message& message : client_.get_messages()) seen_.push_back(std::move(message));
}

std::optional<Message> Inbox::next_of_type(std::string_view type, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Taken before the poll on purpose: if the connection drops in between, one more round
    // collects messages that arrived before the drop. Asked afterwards, it could give up with
    // those still unread.
    const bool was_connected = client_.connected();
    poll();
    for (; cursor_ < seen_.size(); ++cursor_) {
      // Returns a copy and steps past it, so all() still shows the message. Messages of other
      // types are passed over too and are not found by a later call.
      if (message_type(seen_[cursor_]) == type) return seen_[cursor_++];
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms || !was_connected) return std::nullopt;
    // Slices of at most 50 ms let the loop look at the connection again long before a 5 s time-out
    // ends.
    client_.wait_for_messages(std::min(left, 50ms));
  }
}

const std::vector<Message>& Inbox::all() {
  poll();
  return seen_;
}

// Goes through all(), so it polls first; the cursor of next_of_type stays where it is.
std::vector<std::string> Inbox::types() {
  std::vector<std::string> out;
  for (const Message& message : all()) out.push_back(message_type(message));
  return out;
}

int thread_count() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

int open_fd_count() {
#ifdef _WIN32
  // Windows has no table of descriptors to list (and under Wine the listing
  // shows Wine's own); the count is checked on Linux.
  return 0;
#else
  // The directory being listed is itself open during the count and adds one, so compare two counts
  // instead of reading one as exact.
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
#endif
}

}  // namespace wt::test
