// A player's connection to a match server: connect with a time-out, announce
// the name, receive on a background thread into a locked inbox, and mirror the
// room settings and the opponent's newest snapshot.
//
// The main thread connects, sends, polls get_messages() once per frame and
// finally disconnects; the receive thread only appends. A client is used for one
// connection: once it has ended (disconnect, a failed send, the server closing)
// it stays ended, and the menus make a new one.
//
// Work on the main thread stays bounded whatever the peer sends: snapshots in
// the writer's form ({"type": "STATE_UPDATE", ...) are kept by the receive
// thread as raw text, a newer one replacing an older one unparsed, and the main
// thread parses only the newest when it next looks (one parse per poll at
// most). The inbox holds at most one STATE_UPDATE, the newest, and is bounded
// by its estimated memory as well as by its length.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <nlohmann/json.hpp>  // the inbox keeps whole messages
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "net/messages.h"
#include "net/snapshot.h"
#include "net/socket.h"
#include "net/tls.h"

namespace wt {

inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT{4000};
// Messages kept between two polls at most; beyond it the oldest are dropped
// (the screens poll every frame, so only a stalled screen ever gets there).
inline constexpr std::size_t MAX_INBOX_MESSAGES = 10000;
// Estimated heap bytes of the parsed messages kept between two polls at most;
// beyond it the oldest are dropped. A screen blocked for seconds (a database
// reconnect, a locked SQLite file) must not pile up hundreds of megabytes.
inline constexpr std::size_t MAX_INBOX_BYTES = 4u << 20;

// The room settings as the server last reported them.
struct ClientMirror {
  int player_id = 0;  // lobby slot, 0 = host slot
  std::string server_name = "Server";
  std::string game_mode = std::string(MODE_RACE);
  double target_height = DEFAULT_TARGET_HEIGHT;
  double drop_seconds = DEFAULT_DROP_SECONDS;
};

class NetworkClient {
 public:
  NetworkClient() = default;
  ~NetworkClient();  // disconnects
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  // Connects within 4 seconds, starts receiving and sends SET_NAME. False when
  // the address does not resolve or answer, the port is not 1 to 65535, or this
  // client was already used.
  bool connect(const std::string& host = env_settings().default_host_ip,
               int port = env_settings().default_network_port, const std::string& player_name = "Spieler");
  // Takes a connection that is already made (the hosting player's own seat,
  // opened by its server) and goes on as connect does after connecting.
  bool attach(Socket socket, const std::string& player_name);
  // A room through a game server (net/game_server_protocol.h): connects within
  // `timeout`, secures the connection with TLS (net/tls.h; never plain text),
  // says `first` (CREATE_ROOM, JOIN_ROOM or QUICK_MATCH), then goes on as
  // connect does; the server's answers arrive in the inbox like any message.
  // The trust is the game's own (game_server_trust) unless one is given. When
  // the server answered but failed a check, connect_error() says why.
  bool connect_through(const std::string& host, int port, const Message& first, const std::string& player_name,
                       std::chrono::milliseconds timeout);
  bool connect_through(const std::string& host, int port, const Message& first, const std::string& player_name,
                       std::chrono::milliseconds timeout, const TlsClientContext& trust);
  // Why the secure connection failed, in German ("" when it did not, or when
  // the server could not be reached at all).
  const std::string& connect_error() const { return connect_error_; }
  // Writes one line within the send time-out; a failure ends the connection.
  bool send(const Message& message);
  // The same for a line already framed (encode_line, encode_state_update).
  bool send_line(std::string_view line);
  // Everything received since the last call, oldest first.
  std::vector<Message> get_messages();
  // For a new battle: forgets the opponent's snapshot and drops queued
  // STATE_UPDATE, ROUND_OVER and OPPONENT_DISCONNECTED messages.
  void reset_game_state();
  // Ends the connection and the receive thread. Safe to call more than once.
  void disconnect();

  bool connected() const { return connected_; }
  // The connection ended by itself: the server closed it or went away, or a
  // send failed. False while connected and after this side's own disconnect().
  // Whoever notices it calls disconnect(), which closes the socket.
  bool connection_lost() const { return lost_; }
  ClientMirror mirror() const;
  int player_id() const { return mirror().player_id; }
  // The newest STATE_UPDATE as received (a copy), and its checked form. Parses
  // the newest snapshot line if one arrived since the last look.
  std::optional<Message> opponent_state();
  std::optional<TowerSnapshot> opponent_snapshot();
  // Waits until the inbox holds a message or the time runs out (tests, tools).
  bool wait_for_messages(std::chrono::milliseconds timeout);
  // Waits for the first message of one of `types` and returns a copy of it; it
  // is taken out of the inbox when `take` is set, and every other message stays.
  // nullopt when none came in time or the connection ended first.
  std::optional<Message> wait_for_first_of(std::initializer_list<std::string_view> types,
                                           std::chrono::milliseconds timeout, bool take);

 private:
  bool start_on(Socket socket, const std::string& player_name);
  bool start_receiving(const std::string& player_name);
  // The connection's bytes: through TLS when tls_ is set, else the plain socket.
  bool write_bytes(std::string_view data);
  ReceiveResult read_bytes(char* buffer, std::size_t size);
  void shutdown_connection();
  void _receive_loop();
  void _take_line(std::string_view line);
  void _process_message(Message message);
  // Parses the newest snapshot line, if one waits, on the calling thread.
  void _take_newest_snapshot();
  // Under lock_: removes the STATE_UPDATE from the inbox (there is one at most).
  void _drop_queued_snapshot();
  // Under lock_: appends and drops the oldest beyond the inbox bounds.
  void _queue(Message message, std::size_t bytes, bool snapshot = false);

  std::atomic<bool> connected_{false};
  std::atomic<bool> lost_{false};
  bool used_ = false;
  std::string connect_error_;
  Socket sock_;                      // a plain connection
  std::unique_ptr<TlsStream> tls_;  // or a secured one
  std::thread receiver_;
  std::mutex send_mutex_;  // one line at a time; close waits for a send in progress
  bool send_failed_ = false;  // under send_mutex_

  struct Queued {
    Message message;
    std::size_t bytes = 0;  // estimated heap bytes of the parsed message
    bool snapshot = false;  // a STATE_UPDATE; a null message while its line waits unparsed
  };
  mutable std::mutex lock_;  // everything below
  std::condition_variable arrived_;
  std::deque<Queued> inbox_;
  std::size_t inbox_bytes_ = 0;
  // The newest snapshot line in the writer's form, not yet parsed ("" = none),
  // and a count of resets, so a parse that overlaps a reset is thrown away.
  std::string snapshot_line_;
  std::uint64_t resets_ = 0;
  ClientMirror mirror_;
  std::optional<Message> opponent_state_;
  std::optional<TowerSnapshot> opponent_snapshot_;
};

// The mirror after one received message, or nullopt when the message must be
// dropped (a WELCOME whose numbers do not convert).
std::optional<ClientMirror> apply_to_mirror(ClientMirror mirror, const Message& message);

}  // namespace wt
