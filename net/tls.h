// TLS for a game's connections to a game server, over OpenSSL's libssl.
//
// Only TLS 1.2 or newer. The server's chain is checked against the system's
// certificate store (Windows: its "ROOT" store; elsewhere OpenSSL's default
// paths) and, when one is given, against the authorities of one more file (a
// private authority for a server among friends), and its certificate must name
// the host the game asked for (a DNS name, or an IP address as such). Any failed
// check ends the attempt with a German reason; nothing ever goes on in plain text.
//
// A TlsStream may be read by one thread while another writes: every call into
// the library runs under the stream's lock on a non-blocking socket, and the
// waiting for the network happens outside of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "net/socket.h"

struct ssl_st;
struct ssl_ctx_st;

namespace wt {

// The handshake's share when the connect itself took nearly all of the time.
inline constexpr std::chrono::milliseconds MIN_HANDSHAKE_TIME{500};

struct TlsContextFree {
  void operator()(ssl_ctx_st* context) const;
};
struct TlsSessionFree {
  void operator()(ssl_st* ssl) const;
};

// The authorities a game trusts for game servers.
class TlsClientContext {
 public:
  // The system's store plus the authorities in `extra_ca_file` ("" for none).
  // Null with a German reason in `error` when the file cannot be used.
  static std::shared_ptr<const TlsClientContext> create(const std::string& extra_ca_file, std::string& error);
  ssl_ctx_st* native() const { return context_.get(); }

 private:
  std::unique_ptr<ssl_ctx_st, TlsContextFree> context_;
};

// A certificate chain and its key (PEM files) for the serving side of a
// TlsStream: the tests' own servers (the game server has its own event loops).
class TlsServerContext {
 public:
  static std::shared_ptr<const TlsServerContext> create(const std::string& chain_file, const std::string& key_file,
                                                        std::string& error);
  ssl_ctx_st* native() const { return context_.get(); }

 private:
  std::unique_ptr<ssl_ctx_st, TlsContextFree> context_;
};

// The trust of this game: the system store plus WT_GAME_SERVER_CA, built on
// first use and kept. Null with the German reason when the file is unusable.
std::shared_ptr<const TlsClientContext> game_server_trust(std::string& error);

class TlsStream;
struct TlsConnectResult {
  std::unique_ptr<TlsStream> stream;  // null on failure
  std::string error;                  // German, naming the reason, when null
};

class TlsStream {
 public:
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // The handshake on a connected socket within `timeout`, as a client of `host`.
  static TlsConnectResult connect(Socket socket, const TlsClientContext& context, const std::string& host,
                                  std::chrono::milliseconds timeout);
  // The serving side's handshake on an accepted socket within `timeout`.
  static TlsConnectResult accept(Socket socket, const TlsServerContext& context, std::chrono::milliseconds timeout);

  // Writes all of data within `timeout`; false on an error or when the time ran out.
  bool send_all(std::string_view data, std::chrono::milliseconds timeout);
  // Bytes > 0, 0 when the peer closed (or this side shut down), < 0 on an error
  // or, with timed_out set, when nothing came within `timeout`.
  ReceiveResult receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout);
  // Wakes a receive or send in progress on another thread (see Socket::shutdown).
  void shutdown() const { socket_.shutdown(); }
  Socket& socket() { return socket_; }

 private:
  TlsStream() = default;
  // The stream on `socket` with a session of `context`; null when the library refused.
  static std::unique_ptr<TlsStream> over(Socket socket, ssl_ctx_st* context);
  // Runs the handshake to its end, or false when it failed or the time ran out.
  bool handshake(std::chrono::steady_clock::time_point deadline, int* error);
  Socket socket_;  // before ssl_: the library's reads and writes go through it
  std::unique_ptr<ssl_st, TlsSessionFree> ssl_;
  std::mutex mutex_;  // every call into the library
};

}  // namespace wt
