// One owned BSD socket (Winsock on Windows), IPv4 only.
//
// Ownership: the object that holds a Socket is the only one that closes it, once
// (close() or the destructor). Other threads may call shutdown() on it while it is
// open: that wakes every accept, receive and send blocked on it, which is how the
// server and client end their threads before closing anything.
// Sends never raise SIGPIPE and never wait longer than their time-out.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wt {

struct Endpoint {
  std::string host;  // dotted IPv4 address
  int port = 0;
  bool operator==(const Endpoint&) const = default;
};

// How a receive ended: bytes > 0 received, 0 = closed (or shut down), < 0 = error.
struct ReceiveResult {
  long bytes = -1;
  bool timed_out = false;  // the receive time-out passed without data
};

// One step on a non-blocking socket: bytes moved (> 0), or would_block, or the
// end (0 bytes from a receive) or an error (bytes < 0).
struct IoStep {
  long bytes = -1;
  bool would_block = false;
};

class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  static Socket tcp();  // invalid on failure
  static Socket udp();

  bool valid() const;
  void close();           // idempotent
  void shutdown() const;  // both directions; failures ignored

  // Options; false when the system refused.
  bool set_no_delay();
  bool set_reuse_address();  // UDP: several servers share the discovery port
  bool set_reuse_port();     // where the platform has it
  bool set_exclusive_address();  // TCP listener: no other socket may bind the port
  bool set_broadcast();
  bool set_receive_timeout(std::chrono::milliseconds timeout);
  // For good: sends and receives never wait (the TLS layer waits itself).
  bool set_non_blocking();

  // Binds to (host, port); host "" or "0.0.0.0" is every interface. On failure
  // returns false and leaves the reason in last_socket_error().
  bool bind(const std::string& host, int port);
  bool listen(int backlog);
  Socket accept(Endpoint* peer = nullptr);  // invalid on failure or shutdown
  int local_port() const;                   // 0 when unknown
  std::string local_address() const;        // "" when unknown

  // TCP connect to a name or address within the time-out (the name lookup
  // included), then blocking again. A name with several addresses: each is tried
  // in turn until one answers. Options set before the call hold for the first
  // address only; set them after a successful connect.
  bool connect(const std::string& host, int port, std::chrono::milliseconds timeout);
  // The same over a given list of addresses, in order, within one time-out.
  bool connect_any(const std::vector<Endpoint>& targets, std::chrono::milliseconds timeout);
  // UDP: fixes the peer (no packet is sent).
  bool connect_datagram(const std::string& address, int port);

  // Writes all of data, waiting at most `timeout` in all; false on an error or
  // when the time ran out (part of the data may then have gone out).
  bool send_all(std::string_view data, std::chrono::milliseconds timeout);
  ReceiveResult receive(char* buffer, std::size_t size);
  // True when data (or a connection, or the end) is waiting; false after the time-out.
  bool wait_readable(std::chrono::milliseconds timeout) const;
  bool wait_writable(std::chrono::milliseconds timeout) const;
  // One send or receive that never waits (after set_non_blocking()).
  IoStep try_send(std::string_view data);
  IoStep try_receive(char* buffer, std::size_t size);

  // One datagram, never waiting: when it cannot go out at once it is dropped.
  bool send_to(std::string_view data, const Endpoint& to);
  ReceiveResult receive_from(char* buffer, std::size_t size, Endpoint* from);

 private:
#ifdef _WIN32
  using Handle = unsigned long long;  // SOCKET
  static constexpr Handle INVALID = ~0ull;
#else
  using Handle = int;
  static constexpr Handle INVALID = -1;
#endif
  explicit Socket(Handle handle) : handle_(handle) {}
  Handle handle_ = INVALID;
};

// The system's text for the last socket error of this thread.
std::string last_socket_error();

// The IPv4 addresses a name (or a dotted address) stands for, in the order the
// system gives them, without repeats; empty when the name does not resolve
// within the time-out or the port is not 1 to 65535.
std::vector<Endpoint> resolve_ipv4(const std::string& host, int port, std::chrono::milliseconds timeout);

// True when text is a dotted IPv4 address.
bool is_ipv4_address(std::string_view text);

}  // namespace wt
