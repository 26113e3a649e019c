// Loopback helpers for the network tests: an in-memory room registry, a raw
// line peer for either end of a connection, and waiting with deadlines.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/network.h"
#include "net/tls.h"
#include "support/net_scenes.h"  // loopback_server_settings

namespace wt::test {

using namespace std::chrono_literals;

// True when the test runner itself set DISCOVERY_BROADCAST_IP to loopback (the
// fixtures force it there anyway before any test runs).
bool runner_kept_discovery_on_loopback();

// Waits until `condition` holds or the time is up; returns the last value.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);

struct FakeRegistry {
  std::map<std::string, RoomEntry> rooms;
  int lookups = 0;
  RoomRegistry registry();
};

// One end of a raw TCP connection that speaks lines directly.
class RawPeer {
 public:
  explicit RawPeer(Socket socket) : socket_(std::move(socket)) {}
  explicit RawPeer(std::unique_ptr<TlsStream> tls) : tls_(std::move(tls)) {}
  static std::unique_ptr<RawPeer> connect(int port);
  // Through TLS, trusting the authorities in ca_file (null when the check fails:
  // the reason then in *error when given).
  static std::unique_ptr<RawPeer> connect_tls(int port, const std::string& ca_file, std::string* error = nullptr);
  // The same with a trust made once (making one reads the system's store, which
  // costs more than the handshake).
  static std::unique_ptr<RawPeer> connect_tls(int port, const TlsClientContext& trust, std::string* error = nullptr);

  bool send_raw(std::string_view bytes);
  bool send(const Message& message) { return send_raw(encode_line(message)); }
  // The next message, or nullopt when none came in time or the connection ended.
  std::optional<Message> next(std::chrono::milliseconds timeout = 5s);
  // The next message of this type, skipping others.
  std::optional<Message> next_of_type(std::string_view type, std::chrono::milliseconds timeout = 5s);
  // The same, as the line came in: its bytes without the line feed.
  std::optional<std::string> next_line_of_type(std::string_view type, std::chrono::milliseconds timeout = 5s);
  // True when the other side closed the connection within the time-out. Data
  // still arriving is read, and parsed and counted when messages_seen is given.
  bool closed_by_peer(std::chrono::milliseconds timeout = 5s, int* messages_seen = nullptr);
  Socket& socket() { return tls_ ? tls_->socket() : socket_; }

 private:
  bool read_more(std::chrono::milliseconds timeout, bool parse = true);
  Socket socket_;
  std::unique_ptr<TlsStream> tls_;  // when set, the bytes go through it
  LineFramer framer_;
  struct Received {
    Message message;
    std::string line;
  };
  std::optional<Received> next_received(std::chrono::milliseconds timeout);
  std::optional<Received> next_received_of_type(std::string_view type, std::chrono::milliseconds timeout);
  std::vector<Received> pending_;
  bool ended_ = false;
};

// A listening socket on 127.0.0.1 that a NetworkClient can connect to.
class RawServer {
 public:
  RawServer();
  int port() const { return port_; }
  std::unique_ptr<RawPeer> accept(std::chrono::milliseconds timeout = 5s);

 private:
  Socket listener_;
  int port_ = 0;
};

// Collects a client's messages across polls.
class Inbox {
 public:
  explicit Inbox(NetworkClient& client) : client_(client) {}
  // The next message of this type after the ones already taken by earlier calls.
  std::optional<Message> next_of_type(std::string_view type, std::chrono::milliseconds timeout = 5s);
  // The same, as the line came in: its bytes without the line feed.
  std::optional<std::string> next_line_of_type(std::string_view type, std::chrono::milliseconds timeout = 5s);
  // Every message received so far, in order.
  const std::vector<Message>& all();
  std::vector<std::string> types();

 private:
  void poll();
  NetworkClient& client_;
  std::vector<Message> seen_;
  std::size_t cursor_ = 0;
};

// Counts of this process's threads and open file descriptors.
int thread_count();
int open_fd_count();

}  // namespace wt::test
