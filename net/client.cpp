#include "net/client.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace wt {
namespace {

// A slot number 0 or 1 as a number or a text holding one.
std::optional<int> read_slot(const Message& value) {
  const std::optional<double> number = as_number(value);
  if (!number || (*number != 0.0 && *number != 1.0)) return std::nullopt;
  return static_cast<int>(*number);
}

std::string mode_or_race(const Message& message) {
  const auto it = message.find("mode");
  return it != message.end() && is_valid_mode(*it) ? it->get<std::string>() : std::string(MODE_RACE);
}

// The start of every snapshot line our writer puts out. A line that starts so
// has the type STATE_UPDATE if it parses at all, so it can wait unparsed.

// Heap bytes a parsed message holds, estimated from the library's layout: each
// allocation with 16 bytes of allocator overhead, containers by capacity.
constexpr std::size_t ALLOCATION_OVERHEAD = 16;

std::size_t heap_bytes(const Message& value) {
  switch (value.type()) {
    case Message::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      return sizeof(std::string) + ALLOCATION_OVERHEAD + (text.capacity() > 15 ? text.capacity() + 1 : 0);
    }
    case Message::value_t::array: {
      const auto& items = value.get_ref<const Message::array_t&>();
      std::size_t bytes = sizeof(Message::array_t) + 2 * ALLOCATION_OVERHEAD + items.capacity() * sizeof(Message);
      for (const Message& item : items) bytes += heap_bytes(item);
      return bytes;
    }
    case Message::value_t::object: {
      const auto& members = value.get_ref<const Message::object_t&>();
      std::size_t bytes = sizeof(Message::object_t) + 2 * ALLOCATION_OVERHEAD +
                          members.capacity() * sizeof(Message::object_t::value_type);
      for (const auto& [key, member] : members) {
        if (key.capacity() > 15) bytes += key.capacity() + 1 + ALLOCATION_OVERHEAD;
        bytes += heap_bytes(member);
      }
      return bytes;
    }
    default: return 0;  // held inside the value itself
  }
}

void take_server_name(ClientMirror& mirror, const Message& message) {
  const auto it = message.find("server_name");
  if (it != message.end() && it->is_string()) {
    mirror.server_name = clean_text(it->get_ref<const std::string&>(), MAX_ROOM_NAME);
  }
}

}  // namespace

std::optional<ClientMirror> apply_to_mirror(ClientMirror mirror, const Message& message) {
  const std::string type = message_type(message);
  if (type == msg::WELCOME) {
    // Missing members take their defaults; present ones that do not convert
    // make the whole message unusable.
    const auto number_or = [&](const char* name, double fallback) -> std::optional<double> {
      const auto it = message.find(name);
      return it == message.end() ? std::optional<double>(fallback) : as_number(*it);
    };
    const auto slot_it = message.find("player_id");
    const auto slot = slot_it == message.end() ? std::optional<int>(0) : read_slot(*slot_it);
    const auto target = number_or("target_height", DEFAULT_TARGET_HEIGHT);
    const auto drop = number_or("drop_seconds", DEFAULT_DROP_SECONDS);
    if (!slot || !target || !drop) return std::nullopt;
    mirror.player_id = *slot;
    take_server_name(mirror, message);
    mirror.game_mode = mode_or_race(message);
    mirror.target_height = *target;
    mirror.drop_seconds = *drop;
  } else if (type == msg::ROLE_UPDATE) {
    if (const auto it = message.find("player_id"); it != message.end()) {
      mirror.player_id = read_slot(*it).value_or(mirror.player_id);
    }
  } else if (type == msg::LOBBY_STATE) {
    take_server_name(mirror, message);
    mirror.game_mode = mode_or_race(message);
    if (const auto it = message.find("target_height"); it != message.end()) {
      mirror.target_height = as_number(*it).value_or(mirror.target_height);
    }
    if (const auto it = message.find("drop_seconds"); it != message.end()) {
      mirror.drop_seconds = as_number(*it).value_or(mirror.drop_seconds);
    }
  }
  return mirror;
}

NetworkClient::~NetworkClient() { disconnect(); }

bool NetworkClient::connect(const std::string& host, int port, const std::string& player_name) {
  if (used_ || port < 1 || port > 65535) return false;
  used_ = true;
  Socket socket = Socket::tcp();
  if (!socket.valid() || !socket.connect(host, port, CONNECT_TIMEOUT)) return false;
  return start_on(std::move(socket), player_name);
}

bool NetworkClient::connect_through(const std::string& host, int port, const Message& first,
                                    const std::string& player_name, std::chrono::milliseconds timeout) {
  const std::shared_ptr<const TlsClientContext> trust = game_server_trust(connect_error_);
  if (!trust) {
    used_ = true;
    return false;
  }
  return connect_through(host, port, first, player_name, timeout, *trust);
}

bool NetworkClient::connect_through(const std::string& host, int port, const Message& first,
                                    const std::string& player_name, std::chrono::milliseconds timeout,
                                    const TlsClientContext& trust) {
  if (used_ || port < 1 || port > 65535) return false;
  used_ = true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Socket socket = Socket::tcp();
  if (!socket.valid() || !socket.connect(host, port, timeout)) return false;
  socket.set_no_delay();  // 20 small lines a second must not wait for coalescing
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  TlsConnectResult secured = TlsStream::connect(std::move(socket), trust, host, std::max(left, MIN_HANDSHAKE_TIME));
  if (!secured.stream) {
    connect_error_ = std::move(secured.error);
    return false;
  }
  // Before the receive thread starts: the choice is the connection's first line.
  if (!secured.stream->send_all(encode_line(first), SEND_TIMEOUT)) return false;
  tls_ = std::move(secured.stream);
  return start_receiving(player_name);
}

bool NetworkClient::attach(Socket socket, const std::string& player_name) {
  if (used_ || !socket.valid()) return false;
  used_ = true;
  return start_on(std::move(socket), player_name);
}

bool NetworkClient::start_on(Socket socket, const std::string& player_name) {
  socket.set_no_delay();  // 20 small lines a second must not wait for coalescing
  sock_ = std::move(socket);
  return start_receiving(player_name);
}

bool NetworkClient::start_receiving(const std::string& player_name) {
  connected_ = true;
  receiver_ = std::thread(&NetworkClient::_receive_loop, this);
  send(make_set_name(player_name));
  return true;
}

namespace {
// A failed send waits at most this long for the receive thread to take what
// arrived before the end.
constexpr std::chrono::milliseconds SEND_FAILURE_DRAIN{1000};
// A TLS receive wakes this often to look whether the connection was ended:
// disconnect() never waits longer, even where a shutdown does not wake a poll.
constexpr std::chrono::milliseconds RECEIVE_WAKE{250};
}  // namespace

bool NetworkClient::write_bytes(std::string_view data) {
  return tls_ ? tls_->send_all(data, SEND_TIMEOUT) : sock_.send_all(data, SEND_TIMEOUT);
}

ReceiveResult NetworkClient::read_bytes(char* buffer, std::size_t size) {
  if (!tls_) return sock_.receive(buffer, size);
  for (;;) {
    const ReceiveResult got = tls_->receive(buffer, size, RECEIVE_WAKE);
    if (!got.timed_out || !connected_) return got;
  }
}

void NetworkClient::shutdown_connection() {
  if (tls_) tls_->shutdown();
  sock_.shutdown();
}

bool NetworkClient::send(const Message& message) { return send_line(encode_line(message)); }

bool NetworkClient::send_line(std::string_view line) {
  std::lock_guard guard(send_mutex_);
  if (!connected_ || send_failed_ || (!sock_.valid() && !tls_)) return false;
  if (write_bytes(line)) return true;
  // A half-written line spoils the stream: end it. The receive thread still
  // takes the lines that arrived before the end (a refusal's reason, say) and
  // then marks the connection lost, so connected() turning false still means
  // that everything received is in the inbox.
  send_failed_ = true;
  shutdown_connection();
  // The receive thread ends within moments (the shutdown wakes it and what is
  // left to read is bounded): the connection counts as ended when this returns.
  std::unique_lock ended(lock_);
  arrived_.wait_for(ended, SEND_FAILURE_DRAIN, [&] { return !connected_.load(); });
  return false;
}

std::vector<Message> NetworkClient::get_messages() {
  _take_newest_snapshot();
  std::lock_guard guard(lock_);
  std::vector<Message> taken;
  taken.reserve(inbox_.size());
  std::deque<Queued> waiting;  // a snapshot line that arrived since the parse above
  for (Queued& queued : inbox_) {
    if (queued.snapshot && queued.message.is_null()) waiting.push_back(std::move(queued));
    else taken.push_back(std::move(queued.message));
  }
  inbox_ = std::move(waiting);
  inbox_bytes_ = 0;
  return taken;
}

void NetworkClient::reset_game_state() {
  std::lock_guard guard(lock_);
  opponent_state_.reset();
  opponent_snapshot_.reset();
  snapshot_line_.clear();
  ++resets_;
  std::erase_if(inbox_, [this](const Queued& queued) {
    const std::string type = message_type(queued.message);
    const bool drop = queued.snapshot || type == msg::ROUND_OVER || type == msg::OPPONENT_DISCONNECTED;
    if (drop) inbox_bytes_ -= queued.bytes;
    return drop;
  });
}

void NetworkClient::disconnect() {
  connected_ = false;
  shutdown_connection();  // wakes the receive thread and any send in progress
  if (receiver_.joinable()) receiver_.join();
  std::lock_guard guard(send_mutex_);
  sock_.close();
  tls_.reset();
  arrived_.notify_all();
}

ClientMirror NetworkClient::mirror() const {
  std::lock_guard guard(lock_);
  return mirror_;
}

std::optional<Message> NetworkClient::opponent_state() {
  _take_newest_snapshot();
  std::lock_guard guard(lock_);
  return opponent_state_;
}

std::optional<TowerSnapshot> NetworkClient::opponent_snapshot() {
  _take_newest_snapshot();
  std::lock_guard guard(lock_);
  return opponent_snapshot_;
}

bool NetworkClient::wait_for_messages(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  arrived_.wait_for(guard, timeout, [&] { return !inbox_.empty() || !snapshot_line_.empty() || !connected_; });
  return !inbox_.empty() || !snapshot_line_.empty();
}

std::optional<Message> NetworkClient::wait_for_first_of(std::initializer_list<std::string_view> types,
                                                       std::chrono::milliseconds timeout, bool take) {
  std::unique_lock guard(lock_);
  std::optional<Message> found;
  const auto look = [&] {
    for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
      const std::string type = message_type(it->message);
      if (std::find(types.begin(), types.end(), type) == types.end()) continue;
      found = it->message;
      if (take) {
        inbox_bytes_ -= it->bytes;
        inbox_.erase(it);
      }
      return true;
    }
    return !connected_.load();
  };
  arrived_.wait_for(guard, timeout, look);
  return found;
}

void NetworkClient::_receive_loop() {
  LineFramer framer;
  char buffer[RECV_CHUNK_BYTES];
  const auto take = [this](std::string_view line) { _take_line(line); };
  while (connected_) {
    const ReceiveResult got = read_bytes(buffer, sizeof buffer);
    if (got.bytes <= 0) break;
    if (!framer.feed_lines(std::string_view(buffer, static_cast<std::size_t>(got.bytes)), take)) break;
  }
  // Still connected here means the end came from the other side (or the wire),
  // not from disconnect(); every line before it is in the inbox by now.
  if (connected_.exchange(false)) lost_ = true;
  std::lock_guard guard(lock_);
  arrived_.notify_all();
}

void NetworkClient::_take_line(std::string_view line) {
  if (line.starts_with(SNAPSHOT_LINE_START)) {
    // Whatever waited unparsed is older: it is dropped without its parse. The
    // inbox keeps the arrival order with an empty entry, filled once parsed.
    std::lock_guard guard(lock_);
    snapshot_line_.assign(line);
    _drop_queued_snapshot();
    _queue(Message(), 0, true);
    arrived_.notify_all();
    return;
  }
  if (std::optional<Message> message = parse_message(line)) _process_message(std::move(*message));
}

void NetworkClient::_process_message(Message message) {
  const bool is_snapshot = message_type(message) == msg::STATE_UPDATE;
  std::optional<TowerSnapshot> snapshot;
  if (is_snapshot) snapshot = read_state_update(message);  // checked outside the lock
  const std::size_t bytes = heap_bytes(message);
  std::lock_guard guard(lock_);
  std::optional<ClientMirror> updated = apply_to_mirror(mirror_, message);
  if (!updated) return;
  mirror_ = std::move(*updated);
  if (is_snapshot) {
    snapshot_line_.clear();  // older than this one
    _drop_queued_snapshot();
    opponent_state_ = message;
    opponent_snapshot_ = std::move(snapshot);
  }
  _queue(std::move(message), bytes, is_snapshot);
  arrived_.notify_all();
}

void NetworkClient::_take_newest_snapshot() {
  std::string line;
  std::uint64_t resets = 0;
  {
    std::lock_guard guard(lock_);
    if (snapshot_line_.empty()) return;
    line.swap(snapshot_line_);
    resets = resets_;
  }
  std::optional<Message> message = parse_message(line);
  if (message && message_type(*message) != msg::STATE_UPDATE) message.reset();
  std::optional<TowerSnapshot> snapshot;
  if (message) snapshot = read_state_update(*message);
  const std::size_t bytes = message ? heap_bytes(*message) : 0;
  std::lock_guard guard(lock_);
  // A newer line or a reset while this one was parsed makes it stale.
  if (!snapshot_line_.empty() || resets != resets_) return;
  const auto waiting = std::find_if(inbox_.begin(), inbox_.end(), [](const Queued& q) { return q.snapshot; });
  if (!message) {  // the peer's loss: the snapshot taken before stays
    if (waiting != inbox_.end()) inbox_.erase(waiting);
    return;
  }
  opponent_state_ = *message;
  opponent_snapshot_ = std::move(snapshot);
  if (waiting != inbox_.end()) {  // else the inbox bounds dropped its place already
    waiting->message = std::move(*message);
    waiting->bytes = bytes;
    inbox_bytes_ += bytes;
  }
}

void NetworkClient::_drop_queued_snapshot() {
  std::erase_if(inbox_, [this](const Queued& queued) {
    if (queued.snapshot) inbox_bytes_ -= queued.bytes;
    return queued.snapshot;
  });
}

void NetworkClient::_queue(Message message, std::size_t bytes, bool snapshot) {
  inbox_.push_back({std::move(message), bytes, snapshot});
  inbox_bytes_ += bytes;
  while (inbox_.size() > 1 && (inbox_.size() > MAX_INBOX_MESSAGES || inbox_bytes_ > MAX_INBOX_BYTES)) {
    inbox_bytes_ -= inbox_.front().bytes;
    inbox_.pop_front();
  }
}

}  // namespace wt
