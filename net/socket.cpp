/*
 * Wraps the native IPv4 socket calls of Windows and POSIX in one movable Socket that owns a single
 * descriptor. Small platform helpers at the top level out error codes, polling and blocking mode,
 * so most methods below are written once. Host names are resolved in resolve_ipv4 alone, on a
 * helper thread, and every other method takes numeric addresses. Connecting and send_all measure
 * their time against a steady-clock deadline through wait_for, while receive and receive_from
 * block, for as long as set_receive_timeout allows if it was set. Interrupted calls are retried;
 * other failures come back as return values, with the system's reason available from
 * last_socket_error.
 */
#include "net/socket.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace wt {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
using NativeHandle = SOCKET;
using SockLen = int;
constexpr int SEND_FLAGS = 0;
int error_code() { return WSAGetLastError(); }
bool would_block(int code) { return code == WSAEWOULDBLOCK; }
bool is_interrupted(int code) { return code == WSAEINTR; }
bool is_timeout(int code) { return code == WSAETIMEDOUT || code == WSAEWOULDBLOCK; }
int poll_sockets(pollfd* fds, unsigned long n, int timeout_ms) { return WSAPoll(fds, n, timeout_ms); }
void close_native(NativeHandle h) { ::closesocket(h); }
bool set_blocking(NativeHandle h, bool blocking) {
  u_long mode = blocking ? 0 : 1;
  return ioctlsocket(h, FIONBIO, &mode) == 0;
}
// call_once lets any number of threads open their first socket together: Winsock is started once
// and the others wait until that is done.
void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}
#else
using NativeHandle = int;
using SockLen = socklen_t;
constexpr int SEND_FLAGS = MSG_NOSIGNAL;  // a reset peer gives EPIPE, not a signal
int error_code() { return errno; }
// EINPROGRESS is what a non-blocking connect reports while it is under way, so connect_any can use
// the same test as the send calls.
bool would_block(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS; }
bool is_interrupted(int code) { return code == EINTR; }
// POSIX reports an expired SO_RCVTIMEO with the same code as a non-blocking socket that has no
// data, so receive cannot tell the two apart.
bool is_timeout(int code) { return code == EAGAIN || code == EWOULDBLOCK; }
int poll_sockets(pollfd* fds, nfds_t n, int timeout_ms) { return ::poll(fds, n, timeout_ms); }
void close_native(NativeHandle h) { ::close(h); }
bool set_blocking(NativeHandle h, bool blocking) {
  // The present flags are read first so that only O_NONBLOCK changes and the others survive.
  const int flags = fcntl(h, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(h, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}
void start_winsock() {}
#endif

// The size of T is what the system sees, so the caller must pass the exact type an option expects:
// int for switches, DWORD or timeval for time-outs.
template <typename T>
bool set_option(NativeHandle h, int level, int name, const T& value) {
  return ::setsockopt(h, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

bool to_sockaddr(const std::string& host, int port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<std::uint16_t>(port));
  if (host.empty() || host == "0.0.0.0") {
    out.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

Endpoint from_sockaddr(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return {text, ntohs(address.sin_port)};
}

// Waits for one event on h until the deadline; false on time-out or error.
bool wait_for(NativeHandle h, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew each round, so interruptions cannot stretch the wait. Fractions are cut off:
    // with 0.9 ms left this is 0 and the wait ends, and a time-out of zero returns false without
    // polling.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{};
    entry.fd = h;
    entry.events = events;
    const int ready = poll_sockets(&entry, 1, static_cast<int>(left));
    // An error or hang-up on the socket also makes poll return a positive count, so true means
    // "try the operation now", not that it will succeed.
    if (ready > 0) return true;
    if (ready < 0 && !is_interrupted(error_code())) return false;
  }
}

NativeHandle make_socket(int type) {
  start_winsock();
#ifdef _WIN32
  return ::socket(AF_INET, type, 0);
#else
  // Close-on-exec: helper programs the game starts must not inherit sockets.
  return ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
#endif
}

}  // namespace

Socket::~Socket() { close(); }

// The source gives up its handle, so exactly one object closes the descriptor.
Socket::Socket(Socket&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID; }

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this test a self-move would close the descriptor and lose the handle.
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = INVALID;
  }
  return *this;
}

Socket Socket::tcp() { return Socket(static_cast<Handle>(make_socket(SOCK_STREAM))); }
Socket Socket::udp() { return Socket(static_cast<Handle>(make_socket(SOCK_DGRAM))); }

bool Socket::valid() const { return handle_ != INVALID; }

// Marking the handle invalid makes a second close harmless; the system may already have given the
// same number to another socket.
void Socket::close() {
  if (!valid()) return;
  close_native(static_cast<NativeHandle>(handle_));
  handle_ = INVALID;
}

// Ends traffic but keeps the descriptor open, so its number cannot be reused while another thread
// is still blocked on it. WimzelServer::stop relies on this: it shuts down, joins the threads and
// closes last.
void Socket::shutdown() const {
  if (!valid()) return;
#ifdef _WIN32
  // Unlike on Linux, a shutdown does not wake a thread blocked in recv on this
  // socket (it would wait for the peer); cancelling the socket's pending I/O does.
  ::shutdown(static_cast<NativeHandle>(handle_), SD_BOTH);
  ::CancelIoEx(reinterpret_cast<HANDLE>(static_cast<NativeHandle>(handle_)), nullptr);
#else
  ::shutdown(handle_, SHUT_RDWR);
#endif
}

// Turns off the system's gathering of small writes, so short lines go out without waiting for
// earlier data to be acknowledged.
bool Socket::set_no_delay() { return set_option(static_cast<NativeHandle>(handle_), IPPROTO_TCP, TCP_NODELAY, 1); }

bool Socket::set_reuse_address() {
  return set_option(static_cast<NativeHandle>(handle_), SOL_SOCKET, SO_REUSEADDR, 1);
}

bool Socket::set_reuse_port() {
#ifdef SO_REUSEPORT
  return set_option(static_cast<NativeHandle>(handle_), SOL_SOCKET, SO_REUSEPORT, 1);
#else
  return false;
#endif
}

bool Socket::set_exclusive_address() {
#ifdef _WIN32
  return set_option(static_cast<NativeHandle>(handle_), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1);
#else
  // On POSIX systems SO_REUSEADDR only lets a listener reuse a port still in
  // TIME_WAIT; it never lets two listeners share one.
  return set_reuse_address();
#endif
}

bool Socket::set_broadcast() { return set_option(static_cast<NativeHandle>(handle_), SOL_SOCKET, SO_BROADCAST, 1); }

bool Socket::set_receive_timeout(std::chrono::milliseconds timeout) {
#ifdef _WIN32
  const DWORD ms = static_cast<DWORD>(timeout.count());
  return set_option(static_cast<NativeHandle>(handle_), SOL_SOCKET, SO_RCVTIMEO, ms);
#else
  // timeval wants whole seconds and the rest in microseconds: 1500 ms becomes 1 and 500000. A
  // time-out of zero means waiting without limit.
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return set_option(handle_, SOL_SOCKET, SO_RCVTIMEO, tv);
#endif
}

bool Socket::bind(const std::string& host, int port) {
  sockaddr_in address{};
  // A malformed address never reaches the system, so the error code is set by hand; otherwise
  // last_socket_error, which bind_listener reads after a failed bind, would give a stale reason.
  if (!to_sockaddr(host, port, address)) {
#ifdef _WIN32
    WSASetLastError(WSAEINVAL);
#else
    errno = EINVAL;
#endif
    return false;
  }
  return ::bind(static_cast<NativeHandle>(handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool Socket::listen(int backlog) { return ::listen(static_cast<NativeHandle>(handle_), backlog) == 0; }

// Gives an empty Socket on any failure but an interruption; the accept loop of the server then
// pauses and tries again. The peer's address is written only on success.
Socket Socket::accept(Endpoint* peer) {
  for (;;) {
    sockaddr_in address{};
    SockLen length = sizeof address;
#ifdef _WIN32
    const NativeHandle h = ::accept(handle_, reinterpret_cast<sockaddr*>(&address), &length);
#else
    const NativeHandle h = ::accept4(handle_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
#endif
    if (h != static_cast<NativeHandle>(INVALID)) {
      if (peer != nullptr) *peer = from_sockaddr(address);
      return Socket(static_cast<Handle>(h));
    }
    if (!is_interrupted(error_code())) return Socket();
  }
}

// The way to learn the port the system picked after binding to port 0. Returns 0 on failure, which
// no bound socket has.
int Socket::local_port() const {
  sockaddr_in address{};
  SockLen length = sizeof address;
  if (::getsockname(static_cast<NativeHandle>(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

std::string Socket::local_address() const {
  sockaddr_in address{};
  SockLen length = sizeof address;
  if (::getsockname(static_cast<NativeHandle>(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return from_sockaddr(address).host;
}

// One deadline covers both the name lookup and the connecting: with 2000 ms allowed and a lookup
// of 500 ms, connect_any gets 1500 ms.
bool Socket::connect(const std::string& host, int port, std::chrono::milliseconds timeout) {
  if (!valid() || port < 1 || port > 65535) return false;
  const auto deadline = Clock::now() + timeout;
  const std::vector<Endpoint> targets = resolve_ipv4(host, port, timeout);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return !targets.empty() && left.count() > 0 && connect_any(targets, left);
}

// On success the object holds a connected socket in blocking mode. A binding or option set
// beforehand holds only for the first target, since later ones replace the descriptor;
// WimzelServer::start binds its own connection to a known port and therefore passes a single
// target.
bool Socket::connect_any(const std::vector<Endpoint>& targets, std::chrono::milliseconds timeout) {
  if (!valid()) return false;
  const auto deadline = Clock::now() + timeout;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // A socket whose connect failed is not reliably reusable: each further
    // address gets a fresh one.
    if (i > 0) *this = Socket::tcp();
    sockaddr_in address{};
    if (!valid() || !to_sockaddr(targets[i].host, targets[i].port, address)) continue;
    // Each address gets an equal share of the time still left, so one that
    // never answers cannot use up the time of those after it; a refused one
    // fails at once and leaves its share to the rest.
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // With three targets and 3000 ms the first gets 1000 ms. If it is refused at once, the second
    // gets 3000 / 2 = 1500 ms; if it uses up its share, the second gets 2000 / 2 = 1000 ms.
    const auto share = (deadline - now) / static_cast<long>(targets.size() - i);
    const auto h = static_cast<NativeHandle>(handle_);
    bool connected = false;
    if (set_blocking(h, false)) {
      const int result = ::connect(h, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      if (result == 0) {
        connected = true;
      } else if (would_block(error_code()) && wait_for(h, POLLOUT, now + share)) {
        // Becoming writable only says that the attempt has ended. SO_ERROR tells how: 0 is
        // connected, anything else is the reason it failed.
        int error = 0;
        SockLen length = sizeof error;
        connected = ::getsockopt(h, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
      }
    }
    // The other methods expect a blocking socket, so one that cannot be switched back counts as
    // failed and the next target is tried.
    if (connected && set_blocking(h, true)) return true;
  }
  return false;
}

// Gives an empty list for a port out of range, an unknown name or a lookup that takes too long. A
// numeric address is returned at once, without a thread.
std::vector<Endpoint> resolve_ipv4(const std::string& host, int port, std::chrono::milliseconds timeout) {
  if (port < 1 || port > 65535) return {};
  if (is_ipv4_address(host)) return {Endpoint{host, port}};
  start_winsock();
  // getaddrinfo has no time-out of its own: it runs on a helper thread and the
  // caller waits only as long as its time allows. A late answer is dropped by
  // the helper, which owns everything it touches through the shared state.
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    std::vector<Endpoint> found;
  };
  auto lookup = std::make_shared<Lookup>();
  try {
    // The lambda copies host, port and the shared pointer, because the caller may have returned
    // long before getaddrinfo does.
    std::thread([lookup, host, port] {
      addrinfo hints{};
      hints.ai_family = AF_INET;  // the match server listens on IPv4
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* list = nullptr;
      std::vector<Endpoint> found;
      // Passing the port as the service text makes getaddrinfo fill it into each address, so
      // from_sockaddr yields complete endpoints.
      if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) == 0) {
        for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
          if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
          Endpoint endpoint = from_sockaddr(*reinterpret_cast<const sockaddr_in*>(entry->ai_addr));
          // Duplicates are dropped and the resolver's order kept; a repeated address would take a
          // share of connect_any's time for nothing.
          if (std::find(found.begin(), found.end(), endpoint) == found.end()) found.push_back(std::move(endpoint));
        }
        ::freeaddrinfo(list);
      }
      std::lock_guard guard(lookup->mutex);
      lookup->found = std::move(found);
      lookup->done = true;
      lookup->done_signal.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return {};  // no thread to spare: the name counts as not found
  }
  std::unique_lock guard(lookup->mutex);
  // The wait releases the mutex so the helper can store its result. Testing `done` covers both a
  // wake-up without cause and a helper that finished before the wait began.
  if (!lookup->done_signal.wait_for(guard, timeout, [&] { return lookup->done; })) return {};
  // Moving is fine here: the helper sets `done` after its last write to `found`, under the same
  // mutex.
  return std::move(lookup->found);
}

// Connecting a UDP socket only fixes its peer and makes the system choose the local side, which
// local_address can then read.
bool Socket::connect_datagram(const std::string& address, int port) {
  sockaddr_in target{};
  if (!to_sockaddr(address, port, target)) return false;
  return ::connect(static_cast<NativeHandle>(handle_), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
}

// True once the system has taken all the bytes, which does not mean the peer has read them. After
// false, part of the data may already be out, so a further line would follow a broken one;
// WimzelServer::send_line shuts the connection down for that reason.
bool Socket::send_all(std::string_view data, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const auto h = static_cast<NativeHandle>(handle_);
  while (!data.empty()) {
#ifdef _WIN32
    // Winsock has no per-call non-blocking flag; bound each send by the time left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    set_option(h, SOL_SOCKET, SO_SNDTIMEO, static_cast<DWORD>(left.count()));
    const int sent = ::send(h, data.data(), static_cast<int>(data.size()), 0);
#else
    // The socket itself stays blocking for the receive thread; MSG_DONTWAIT makes just this call
    // return at once, so the waiting happens in wait_for, where the deadline holds.
    const ssize_t sent = ::send(h, data.data(), data.size(), SEND_FLAGS | MSG_DONTWAIT);
#endif
    if (sent > 0) {
      // The system may take only part: of 100 bytes with 60 accepted, the next round sends the
      // remaining 40.
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    const int code = error_code();
    if (sent < 0 && is_interrupted(code)) continue;
    // A full send buffer is waited out until the deadline. On Windows an expired SO_SNDTIMEO gives
    // WSAETIMEDOUT, which is not a would-block code, so it ends in false below.
    if (sent < 0 && would_block(code) && wait_for(h, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

// False covers both time-out and error. True can also mean that the peer has closed, in which case
// the next receive returns 0 bytes.
bool Socket::wait_readable(std::chrono::milliseconds timeout) const {
  return wait_for(static_cast<NativeHandle>(handle_), POLLIN, Clock::now() + timeout);
}

bool Socket::wait_writable(std::chrono::milliseconds timeout) const {
  return wait_for(static_cast<NativeHandle>(handle_), POLLOUT, Clock::now() + timeout);
}

bool Socket::set_non_blocking() { return set_blocking(static_cast<NativeHandle>(handle_), false); }

// Makes a single attempt and may take fewer bytes than given; the caller keeps the rest. On -1 the
// flag separates "try later" (true) from a failed connection (false). On a socket still in
// blocking mode this can block.
IoStep Socket::try_send(std::string_view data) {
  for (;;) {
    const auto sent = ::send(static_cast<NativeHandle>(handle_), data.data(), static_cast<int>(data.size()), SEND_FLAGS);
    if (sent >= 0) return {static_cast<long>(sent), false};
    const int code = error_code();
    if (!is_interrupted(code)) return {-1, would_block(code)};
  }
}

// Here 0 bytes, for a non-zero size, means the peer has ended its side, while "nothing there yet"
// is -1 with the flag set.
IoStep Socket::try_receive(char* buffer, std::size_t size) {
  for (;;) {
    const auto got = ::recv(static_cast<NativeHandle>(handle_), buffer, static_cast<int>(size), 0);
    if (got >= 0) return {static_cast<long>(got), false};
    const int code = error_code();
    if (!is_interrupted(code)) return {-1, would_block(code)};
  }
}

// Differs from try_receive in its flag, which also covers an expired receive time-out. The
// server's _client_handler treats any result of 0 or less as the end of the connection.
ReceiveResult Socket::receive(char* buffer, std::size_t size) {
  for (;;) {
    const auto got = ::recv(static_cast<NativeHandle>(handle_), buffer, static_cast<int>(size), 0);
    if (got >= 0) return {static_cast<long>(got), false};
    const int code = error_code();
    if (!is_interrupted(code)) return {-1, is_timeout(code)};
  }
}

// True means the system took the whole datagram, not that it arrived.
bool Socket::send_to(std::string_view data, const Endpoint& to) {
  sockaddr_in target{};
  if (!to_sockaddr(to.host, to.port, target)) return false;
#ifdef _WIN32
  constexpr int flags = 0;
#else
  constexpr int flags = SEND_FLAGS | MSG_DONTWAIT;  // a datagram that cannot go out at once is dropped
#endif
  const auto sent = ::sendto(static_cast<NativeHandle>(handle_), data.data(), static_cast<int>(data.size()), flags,
                             reinterpret_cast<const sockaddr*>(&target), sizeof target);
  return sent >= 0 && static_cast<std::size_t>(sent) == data.size();
}

// Each call takes one datagram. Unlike on TCP, 0 bytes can be an empty datagram, so the discovery
// thread carries on after it instead of ending.
ReceiveResult Socket::receive_from(char* buffer, std::size_t size, Endpoint* from) {
  for (;;) {
    sockaddr_in source{};
    // recvfrom reads this as the room available and overwrites it with the length used, so it is
    // set again for every attempt.
    SockLen length = sizeof source;
    const auto got = ::recvfrom(static_cast<NativeHandle>(handle_), buffer, static_cast<int>(size), 0,
                                reinterpret_cast<sockaddr*>(&source), &length);
    if (got >= 0) {
      if (from != nullptr) *from = from_sockaddr(source);
      return {static_cast<long>(got), false};
    }
    const int code = error_code();
    if (!is_interrupted(code)) return {-1, is_timeout(code)};
  }
}

// Describes the calling thread's latest error, so it must be called before anything else can
// change that code; bind_listener reads it while the failed socket is still open.
std::string last_socket_error() {
#ifdef _WIN32
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, WSAGetLastError(), 0, text,
                 sizeof text, nullptr);
  return text;
#else
  return std::strerror(errno);
#endif
}

bool is_ipv4_address(std::string_view text) {
  in_addr address{};
  return inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

}  // namespace wt
