// The match server inside the hosting player's game: two players at most, the
// lobby, the game start with one shared piece sequence, the relay of battle
// messages, LAN discovery answers and the room's registry entry.
//
// Threads: one accepting connections, one receiving per connection, one
// answering discovery. One lock guards the lobby and every send, so lines to a
// player never interleave and each LOBBY_STATE shows one consistent state.
// A send waits at most `send_timeout`; a player it could not reach in that time is
// disconnected, so one player who stops reading cannot hold up the other for
// long, and stop() never waits for a player: it shuts every socket down (which
// wakes every blocked thread), joins the threads, then closes the sockets.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "net/lobby.h"
#include "net/room_registry.h"
#include "net/socket.h"

namespace wt {

struct ServerSettings {
  std::string host = "0.0.0.0";  // bind address
  int port = env_settings().default_network_port;  // first port tried; 0 = any free port
  RoomSettings room;
  std::string room_code;  // empty: a new code from generate_room_code
  int discovery_port = DISCOVERY_PORT;  // 0 = any free port (tests)
  std::chrono::milliseconds send_timeout = SEND_TIMEOUT;
  // The hosting player's game: start() also opens the host's own connection
  // (take_own_seat), and no other connection is seated before it, so the host
  // holds slot 0 whoever else connects while the room opens.
  bool seat_own_player = false;
};

struct StartResult {
  bool ok = false;
  std::string error;  // German, with the system's reason, when !ok
};

class WimzelServer {
 public:
  explicit WimzelServer(ServerSettings settings = {}, RoomRegistry registry = {});
  ~WimzelServer();  // stops
  WimzelServer(const WimzelServer&) = delete;
  WimzelServer& operator=(const WimzelServer&) = delete;

  // Binds the first free port of up to 20 from the first one, registers the
  // room and starts answering. A server is started at most once.
  StartResult start();
  // Unregisters, closes both players and stops all threads; never fails and
  // returns promptly whatever the players do.
  void stop();

  // The host's own connection, made by start() when seat_own_player is set;
  // invalid when it could not be made or was already taken. The lobby menu hands
  // it to its NetworkClient (attach).
  Socket take_own_seat();

  bool running() const { return running_; }
  // How often accepting a connection failed and was tried again (tests).
  int accept_retries() const { return accept_retries_; }
  int port() const { return port_; }  // the bound port after start
  int discovery_port() const { return discovery_port_; }
  const std::string& room_code() const { return room_code_; }

  // Copies taken under the lock, for screens and tests.
  std::vector<LobbySeat> seats() const;
  RoomSettings room_settings() const;
  bool game_started() const;

 private:
  struct Connection;
  using ConnectionPtr = std::shared_ptr<Connection>;

  bool bind_listener(std::string& error);
  void open_own_seat();
  void pause_accepting(std::chrono::milliseconds& backoff) const;
  void open_discovery();
  void _listen_loop();
  void _client_handler(ConnectionPtr connection);
  void _udp_discovery_responder();
  void admit(Socket socket);
  void deliver(const Deliveries& deliveries);
  void send_line(const std::string& line, const std::vector<PlayerKey>& to);
  bool register_connection(const ConnectionPtr& connection);
  void reap_finished();
  ConnectionPtr connection_of(PlayerKey key) const;

  ServerSettings settings_;
  RoomRegistry registry_;
  std::string room_code_;
  int port_ = 0;
  int discovery_port_ = 0;

  mutable std::recursive_mutex lock_;  // lobby_, seated_ and every send
  MatchLobby lobby_;
  std::vector<ConnectionPtr> seated_;  // connections that hold a seat
  PlayerKey next_key_ = 1;

  // Every connection with a receive thread; the lock is held only briefly and
  // never while waiting for the network. Closing a connection's socket happens
  // under it, so stop() never shuts down a descriptor that is already closed.
  std::mutex connections_mutex_;
  std::vector<ConnectionPtr> connections_;

  std::atomic<bool> running_{false};
  std::atomic<int> accept_retries_{0};
  Endpoint own_endpoint_;  // where the host's own connection comes from; set before the accept thread starts
  Socket own_seat_;
  bool started_ = false;
  Socket listener_;
  Socket discovery_socket_;
  std::thread accept_thread_;
  std::thread discovery_thread_;
};

}  // namespace wt
