/*
 * Sends one request over a fresh TLS connection and returns either the parsed reply or an error
 * text. The short overload obtains the default trust and hands over to the long one, which
 * connects, secures, sends and reads in that order. One deadline, set before connecting, shrinks
 * the wait of the later steps.
 */
#include "net/game_server_request.h"

#include <algorithm>

#include "core/translation.h"
#include "net/socket.h"
#include "net/tls.h"

namespace wt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

GameServerAnswer failed(const char* text, bool unreachable) {
  GameServerAnswer answer;
  answer.error = tr(text);
  answer.unreachable = unreachable;
  return answer;
}

milliseconds left_until(Clock::time_point deadline) {
  // The cast cuts 0.4 ms to 0 and a passed deadline gives a negative rest; both become 1 ms.
  return std::max(milliseconds(1), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

}  // namespace

GameServerAnswer ask_game_server(const std::string& host, int port, const Message& request, milliseconds timeout) {
  std::string error;
  const std::shared_ptr<const TlsClientContext> trust = game_server_trust(error);
  if (!trust) return {std::nullopt, error, false};
  return ask_game_server(host, port, request, timeout, *trust);
}

GameServerAnswer ask_game_server(const std::string& host, int port, const Message& request, milliseconds timeout,
                                 const TlsClientContext& trust) {
  if (port < 1 || port > 65535) return failed(GAME_SERVER_NOT_REACHED, true);
  const auto deadline = Clock::now() + timeout;
  Socket socket = Socket::tcp();
  if (!socket.valid() || !socket.connect(host, port, timeout)) return failed(GAME_SERVER_NOT_REACHED, true);
  socket.set_no_delay();
  // The handshake gets at least MIN_HANDSHAKE_TIME even if connecting used up the budget, so the
  // call can outlast `timeout`.
  TlsConnectResult secured =
      TlsStream::connect(std::move(socket), trust, host, std::max(left_until(deadline), MIN_HANDSHAKE_TIME));
  if (!secured.stream) return {std::nullopt, std::move(secured.error), false};
  TlsStream& stream = *secured.stream;
  if (!stream.send_all(encode_line(request), left_until(deadline))) return failed(GAME_SERVER_NO_ANSWER, false);

  // The first line is the answer; the server closes after it.
  LineFramer framer;
  std::optional<std::string> line;
  char buffer[RECV_CHUNK_BYTES];
  while (!line && Clock::now() < deadline) {
    const ReceiveResult got = stream.receive(buffer, sizeof buffer, left_until(deadline));
    // An unfinished line left in the framer does not count as an answer.
    if (got.bytes <= 0) break;
    if (!framer.feed_lines({buffer, static_cast<std::size_t>(got.bytes)},
                           [&line](std::string_view text) {
                             // Copied because the view points into the framer's buffer, which
                             // feed_lines trims before returning; further lines in the chunk are
                             // ignored.
                             if (!line) line = std::string(text);
                           })) {
      break;  // a line longer than any answer
    }
  }
  if (!line) return failed(GAME_SERVER_NO_ANSWER, false);
  std::optional<Message> reply = parse_message(*line);
  if (!reply) return failed(GAME_SERVER_NO_ANSWER, false);
  return {std::move(reply), {}, false};
}

}  // namespace wt
