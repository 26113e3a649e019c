#include "net/server.h"

#include <algorithm>
#include <system_error>
#include <nlohmann/json.hpp>

#include "core/translation.h"
#include "net/discovery.h"
#include "net/room_codes.h"

namespace wt {
namespace {

constexpr int LISTEN_BACKLOG = 2;
constexpr std::chrono::milliseconds DISCOVERY_POLL{1000};
// The accept thread looks at `running_` at least this often, also on systems
// where shutting a listening socket down does not wake a waiting accept.
constexpr std::chrono::milliseconds ACCEPT_POLL{500};
// After a failed accept (out of descriptors, a connection reset before it was
// taken, ...) the next try waits this long, doubling up to the maximum, so a
// lasting shortage costs a few wake-ups a second rather than a busy loop.
constexpr std::chrono::milliseconds ACCEPT_BACKOFF_MIN{10};
constexpr std::chrono::milliseconds ACCEPT_BACKOFF_MAX{200};
// Connections that arrive before the host's own one wait unseated; beyond this
// many the oldest is closed, so a peer flooding the opening room cannot use up
// the server's descriptors.
constexpr std::size_t MAX_HELD_BEFORE_HOST = 8;
constexpr const char* LOOPBACK_ADDRESS = "127.0.0.1";
// The host's own connection goes to this machine: it is made at once unless
// the system is out of resources.
constexpr std::chrono::milliseconds OWN_SEAT_TIMEOUT{2000};

}  // namespace

struct WimzelServer::Connection {
  PlayerKey key = 0;
  Socket socket;
  std::atomic<bool> dead{false};      // a send failed or ran out of time
  std::atomic<bool> finished{false};  // receive thread done, socket closed
  std::thread thread;
};

WimzelServer::WimzelServer(ServerSettings settings, RoomRegistry registry)
    : settings_(std::move(settings)),
      registry_(std::move(registry)),
      room_code_(settings_.room_code.empty() ? generate_room_code() : settings_.room_code),
      port_(settings_.port),
      lobby_(settings_.room) {}

WimzelServer::~WimzelServer() { stop(); }

StartResult WimzelServer::start() {
  if (started_) return {false, tr("Der Server wurde bereits gestartet.")};
  started_ = true;
  std::string error;
  if (!bind_listener(error)) return {false, error};
  running_ = true;
  const RoomSettings& room = settings_.room;
  registry_register(registry_, room_code_,
                    {get_local_ip(), port_, room.server_name, room.mode, room.target_height, room.drop_seconds});
  open_discovery();
  // The own connection's address is fixed before the accept thread starts, so
  // the thread knows it from the first connection on.
  Socket own;
  if (settings_.seat_own_player) {
    const bool any = settings_.host.empty() || settings_.host == "0.0.0.0";
    own_endpoint_ = {any ? std::string(LOOPBACK_ADDRESS) : settings_.host, 0};
    own = Socket::tcp();
    if (own.valid() && own.bind(own_endpoint_.host, 0)) own_endpoint_.port = own.local_port();
  }
  accept_thread_ = std::thread(&WimzelServer::_listen_loop, this);
  if (discovery_socket_.valid()) discovery_thread_ = std::thread(&WimzelServer::_udp_discovery_responder, this);
  if (own_endpoint_.port != 0 && own.connect_any({{own_endpoint_.host, port_}}, OWN_SEAT_TIMEOUT)) {
    own_seat_ = std::move(own);
  }
  return {true, {}};
}

Socket WimzelServer::take_own_seat() { return std::move(own_seat_); }

bool WimzelServer::bind_listener(std::string& error) {
  const int first = settings_.port;
  if (first < 0 || first > 65535) {
    error = trf("Ungültiger Port {port}.", {std::to_string(first)});
    return false;
  }
  // Port 0 lets the system pick any free port (used by tests).
  const int last = first == 0 ? 0 : std::min(first + PORT_SEARCH_COUNT - 1, 65535);
  std::string reason;
  for (int candidate = first; candidate <= last; ++candidate) {
    Socket socket = Socket::tcp();
    // No SO_REUSEPORT here: it would let a second server bind this very port
    // and the system would split joining players between the two lobbies.
    if (socket.valid() && socket.set_exclusive_address() && socket.bind(settings_.host, candidate) &&
        socket.listen(LISTEN_BACKLOG)) {
      port_ = socket.local_port() != 0 ? socket.local_port() : candidate;
      listener_ = std::move(socket);
      return true;
    }
    reason = last_socket_error();
  }
  error =
      trf("Kein freier Port von {first} bis {last} ({reason}).", {std::to_string(first), std::to_string(last), reason});
  return false;
}

void WimzelServer::open_discovery() {
  Socket socket = Socket::udp();
  if (!socket.valid()) return;
  // Several servers on one machine share the discovery port; each answers only
  // for its own room code.
  socket.set_reuse_address();
  socket.set_reuse_port();
  if (!socket.bind("0.0.0.0", settings_.discovery_port) || !socket.set_receive_timeout(DISCOVERY_POLL)) return;
  discovery_port_ = socket.local_port();
  discovery_socket_ = std::move(socket);
}

void WimzelServer::stop() {
  if (!running_.exchange(false)) return;
  registry_unregister(registry_, room_code_);
  discovery_socket_.shutdown();
  listener_.shutdown();
  {
    std::lock_guard guard(connections_mutex_);
    for (const ConnectionPtr& connection : connections_) connection->socket.shutdown();
  }
  if (accept_thread_.joinable()) accept_thread_.join();
  if (discovery_thread_.joinable()) discovery_thread_.join();
  std::vector<ConnectionPtr> all;
  {
    std::lock_guard guard(connections_mutex_);
    all.swap(connections_);
  }
  for (const ConnectionPtr& connection : all) connection->thread.join();
  {
    std::lock_guard guard(lock_);
    lobby_.clear();
    seated_.clear();
  }
  listener_.close();
  discovery_socket_.close();
  own_seat_.close();
}

void WimzelServer::_listen_loop() {
  // Until the host's own connection is seated, the others wait here unseated.
  std::vector<Socket> held;
  bool own_seated = !settings_.seat_own_player;
  std::chrono::milliseconds backoff = ACCEPT_BACKOFF_MIN;
  while (running_) {
    if (!listener_.wait_readable(ACCEPT_POLL)) continue;
    if (!running_) break;
    Endpoint peer;
    Socket socket = listener_.accept(&peer);
    if (!socket.valid()) {
      if (!running_) break;  // shut down by stop
      // Passing failures (no descriptor free, the peer gave up before it was
      // taken): the waiting connection stays queued, so try again a little later.
      ++accept_retries_;
      pause_accepting(backoff);
      continue;
    }
    backoff = ACCEPT_BACKOFF_MIN;
    socket.set_no_delay();
    reap_finished();
    if (own_seated) {
      admit(std::move(socket));
    } else if (peer == own_endpoint_) {
      own_seated = true;
      admit(std::move(socket));
      for (Socket& waiting : held) admit(std::move(waiting));
      held.clear();
    } else {
      if (held.size() == MAX_HELD_BEFORE_HOST) held.erase(held.begin());
      held.push_back(std::move(socket));
    }
  }
}

void WimzelServer::pause_accepting(std::chrono::milliseconds& backoff) const {
  std::this_thread::sleep_for(backoff);
  backoff = std::min(backoff * 2, ACCEPT_BACKOFF_MAX);
}

void WimzelServer::admit(Socket socket) {
  std::lock_guard guard(lock_);
  if (lobby_.full()) {
    socket.send_all(encode_line(make_error(LOBBY_FULL_TEXT)), settings_.send_timeout);
    socket.shutdown();
    return;  // closed here, as it goes out of scope
  }
  auto connection = std::make_shared<Connection>();
  connection->key = next_key_++;
  connection->socket = std::move(socket);
  // The receive thread starts now but handles nothing before this lock is free,
  // so WELCOME and the first LOBBY_STATE always go out first.
  if (!register_connection(connection)) return;
  seated_.push_back(connection);
  if (const auto deliveries = lobby_.join(connection->key)) deliver(*deliveries);
}

bool WimzelServer::register_connection(const ConnectionPtr& connection) {
  std::lock_guard guard(connections_mutex_);
  if (!running_) return false;
  connections_.push_back(connection);
  try {
    connection->thread = std::thread(&WimzelServer::_client_handler, this, connection);
  } catch (const std::system_error&) {
    // No thread for this player (the system is out of threads or memory): only
    // this connection is given up; the caller closes it.
    connections_.pop_back();
    return false;
  }
  return true;
}

void WimzelServer::reap_finished() {
  std::vector<ConnectionPtr> done;
  {
    std::lock_guard guard(connections_mutex_);
    const auto split = std::stable_partition(connections_.begin(), connections_.end(),
                                             [](const ConnectionPtr& c) { return !c->finished; });
    done.assign(std::make_move_iterator(split), std::make_move_iterator(connections_.end()));
    connections_.erase(split, connections_.end());
  }
  for (const ConnectionPtr& connection : done) connection->thread.join();
}

void WimzelServer::_client_handler(ConnectionPtr connection) {
  LineFramer framer;
  char buffer[RECV_CHUNK_BYTES];
  std::string relayed;  // reused for every line passed on as it came
  const auto handle = [&](std::string_view line) {
    if (relays_as_is(line)) {
      relayed.assign(line);
      relayed += '\n';
      std::lock_guard guard(lock_);
      send_line(relayed, lobby_.relay_targets(connection->key));
      return;
    }
    std::optional<Message> message = parse_message(line);
    if (!message) return;
    std::lock_guard guard(lock_);
    deliver(lobby_.handle(connection->key, std::move(*message)));
  };
  while (running_) {
    const ReceiveResult got = connection->socket.receive(buffer, sizeof buffer);
    if (got.bytes <= 0) break;
    if (!framer.feed_lines(std::string_view(buffer, static_cast<std::size_t>(got.bytes)), handle)) break;
  }
  {
    std::lock_guard guard(lock_);
    std::erase(seated_, connection);
    deliver(lobby_.leave(connection->key));
  }
  {
    std::lock_guard guard(connections_mutex_);
    connection->socket.close();
  }
  connection->finished = true;
}

WimzelServer::ConnectionPtr WimzelServer::connection_of(PlayerKey key) const {
  for (const ConnectionPtr& connection : seated_) {
    if (connection->key == key) return connection;
  }
  return nullptr;
}

void WimzelServer::deliver(const Deliveries& deliveries) {
  std::lock_guard guard(lock_);
  for (const Delivery& delivery : deliveries) send_line(encode_line(delivery.message), delivery.to);
}

void WimzelServer::send_line(const std::string& line, const std::vector<PlayerKey>& to) {
  std::lock_guard guard(lock_);
  // Written in the wire style, a relayed line can be several times longer than
  // it came in ("1e15" becomes "1000000000000000.0"); one no reader takes would
  // cut the receiver off, so it is dropped instead.
  if (line.size() > MAX_LINE_BYTES) return;
  for (PlayerKey key : to) {
    const ConnectionPtr connection = connection_of(key);
    if (!connection || connection->dead) continue;
    if (!connection->socket.send_all(line, settings_.send_timeout)) {
      // Unreachable for the whole time-out (or failed): its receive thread
      // wakes from the shutdown and handles the disconnect.
      connection->dead = true;
      connection->socket.shutdown();
    }
  }
}

void WimzelServer::_udp_discovery_responder() {
  char buffer[MAX_DATAGRAM_BYTES];
  while (running_) {
    Endpoint from;
    const ReceiveResult got = discovery_socket_.receive_from(buffer, sizeof buffer, &from);
    if (got.bytes <= 0 || !running_) continue;
    const auto reply =
        discovery_reply(std::string_view(buffer, static_cast<std::size_t>(got.bytes)), room_code_, port_);
    if (reply) discovery_socket_.send_to(*reply, from);
  }
}

std::vector<LobbySeat> WimzelServer::seats() const {
  std::lock_guard guard(lock_);
  return lobby_.seats();
}

RoomSettings WimzelServer::room_settings() const {
  std::lock_guard guard(lock_);
  return lobby_.settings();
}

bool WimzelServer::game_started() const {
  std::lock_guard guard(lock_);
  return lobby_.game_started();
}

}  // namespace wt
