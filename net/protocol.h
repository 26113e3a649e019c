// The wire format between the game and its match server.
//
// TCP stream, both directions: one JSON object per line, each line ended by one
// line feed (0x0A). Every message has a text member `type`.
//   - Writers put out pure ASCII: every non-ASCII character as \uXXXX (lower-case
//     hex; above U+FFFF as a surrogate pair), members separated by ", ", a space
//     after each ":", members in insertion order, floats always with a fraction
//     or an exponent (15.0, 0.1, 1e-07), integers without one.
//   - Readers take up to RECV_CHUNK_BYTES per receive and keep the incomplete tail
//     of the stream. When the kept bytes exceed MAX_BUFFERED_BYTES (64 KiB) the
//     connection is closed, so one line must stay well below that: lines up to
//     MAX_LINE_BYTES are always taken, and the server relays no longer one.
//     Blank lines are skipped; invalid UTF-8 bytes are dropped; a line that is
//     not a JSON object, or nests deeper than MAX_NESTING, is dropped and the
//     connection stays open.
//   - Numbers read as float members accept integers and texts holding a number;
//     NaN and infinities are refused.
//
// UDP discovery on DISCOVERY_PORT: one JSON object per datagram, at most
// MAX_DATAGRAM_BYTES read: {"find_room": code} asks, {"room_code": code,
// "port": tcp_port} answers (see net/discovery.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace wt {

// One wire message: a JSON object whose members keep the order they were added
// or read in, so relayed messages go out as they came in. Only declared here, so
// the many files that pass messages along do not compile the JSON library; the
// files that build or read one include <nlohmann/json.hpp>.
using Message = nlohmann::ordered_json;

inline constexpr std::size_t RECV_CHUNK_BYTES = 8192;
inline constexpr std::size_t MAX_BUFFERED_BYTES = 65536;
// The longest line (line feed included) that every reader takes, however the
// stream is cut: a reader keeps at most a partial line plus one received chunk.
inline constexpr std::size_t MAX_LINE_BYTES = MAX_BUFFERED_BYTES - RECV_CHUNK_BYTES + 1;
inline constexpr int MAX_NESTING = 16;  // our messages nest three deep
inline constexpr int DISCOVERY_PORT = 5558;
inline constexpr std::size_t MAX_DATAGRAM_BYTES = 512;
inline constexpr int PORT_SEARCH_COUNT = 20;  // TCP ports tried from the first one up
// Longest wait for one line to go out; a peer that takes longer has stopped
// reading and is treated as disconnected.
inline constexpr std::chrono::milliseconds SEND_TIMEOUT{3000};

// The JSON text of a value in the wire style (no line feed).
std::string to_wire_json(const Message& value);
// One framed line: the wire JSON plus the line feed.
std::string encode_line(const Message& message);

// The pieces of the wire style, for a writer that puts out a frequent message
// without building it as a Message first (same bytes as to_wire_json).
namespace wire {
// A quoted text: invalid UTF-8 dropped, non-ASCII as \uXXXX.
void append_text(std::string& out, std::string_view utf8);
// A float member ("15.0", "0.1", "1e-07"; "null" for NaN and infinities).
void append_float(std::string& out, double value);
void append_integer(std::string& out, long long value);
}  // namespace wire

// Parses one line or datagram: nullopt unless it is a JSON object within
// MAX_NESTING. Broken UTF-8 bytes are dropped first (utf8::valid_only); never throws.
std::optional<Message> parse_message(std::string_view text);

// Cuts a TCP byte stream into messages.
class LineFramer {
 public:
  using Handler = std::function<void(Message&&)>;
  // Gets each complete line that is not blank, without its line feed, unparsed.
  using LineHandler = std::function<void(std::string_view)>;

  // Appends received bytes and hands every complete message to `handler`, in
  // order. A handler that throws costs only its own line. Returns false when the
  // kept bytes went over MAX_BUFFERED_BYTES: the caller closes the connection.
  bool feed(std::string_view bytes, const Handler& handler);
  // The same cut without parsing, for readers that pick lines before paying
  // for their parse. A handler that throws costs only its own line.
  bool feed_lines(std::string_view bytes, const LineHandler& handler);
  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

// Member readers for untrusted messages.

// The `type` member, or "" when it is missing or not a text.
std::string message_type(const Message& message);
// A new message with only its `type` member, for the builders.
Message typed_message(std::string_view type);
// The member `name` of an object, or nullptr when it has none (or is no object).
const Message* find_member(const Message& message, const char* name);
// A number, or a text holding one, as a finite double.
std::optional<double> as_number(const Message& value);
// A whole number from 1 to 65535, as a JSON integer or a text of digits.
std::optional<int> as_port(const Message& value);
std::optional<int> parse_port(std::string_view text);
// The value's truth as a loose reader sees it: false, null, 0, "" and empty
// arrays and objects are false, everything else true.
bool truth_value(const Message& value);

// A name or title from a peer as the game keeps it: broken bytes and control
// characters dropped, trimmed, at most `count` characters (core/utf8 rules).
std::string clean_text(std::string_view text, std::size_t count);
std::string to_upper_ascii(std::string_view text);

}  // namespace wt
