// The line framer every connection reads through: a byte stream from a peer,
// cut into received chunks of one size.
// Input: byte 0 picks the chunk size (1 to 8192 bytes); the rest (P) makes the
// stream P, byte 1 times 257 blanks, P again, so small inputs reach the 64 KiB
// limit with a line of any length.
// Properties: the kept tail never exceeds MAX_BUFFERED_BYTES while the framer
// accepts, and it accepts every stream whose lines fit MAX_LINE_BYTES; every
// message is an object within MAX_NESTING that goes out again as it came in;
// how the stream is cut into chunks does not change the messages; a line in
// the writer's form (is_wire_form) writes back as exactly itself.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/net_checks.h"
#include "net/wire_reader.h"

namespace {

constexpr std::size_t MAX_FEEDS = 512;
constexpr std::size_t FILL_UNIT = 257;  // bytes; 255 units pass the 64 KiB limit

struct Framed {
  std::vector<wt::Message> messages;
  bool accepted = true;
};

Framed frame(std::string_view stream, std::size_t chunk) {
  wt::LineFramer framer;
  Framed out;
  const auto keep = [&](wt::Message&& message) { out.messages.push_back(std::move(message)); };
  for (std::size_t at = 0; at < stream.size() && out.accepted; at += chunk) {
    out.accepted = framer.feed(stream.substr(at, chunk), keep);
    if (out.accepted) wt::fuzz::check(framer.buffered() <= wt::MAX_BUFFERED_BYTES, "the kept tail stays in bounds");
  }
  return out;
}

// Bytes of the longest line, its line feed included (an open tail counts as if one followed).
std::size_t longest_line(std::string_view stream) {
  std::size_t longest = 0;
  for (std::size_t start = 0; start < stream.size();) {
    const std::size_t end = std::min(stream.find('\n', start), stream.size());
    longest = std::max(longest, end - start + 1);
    start = end + 1;
  }
  return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view piece = wt::fuzz::as_text(data + 2, size - 2);
  const std::string stream = std::string(piece) + std::string(data[1] * FILL_UNIT, ' ') + std::string(piece);
  // At most MAX_FEEDS chunks: tiny chunks of a long stream cost time, not coverage.
  const std::size_t chunk = std::max(std::size_t{1} << (data[0] % 14), stream.size() / MAX_FEEDS + 1);

  const Framed chunked = frame(stream, chunk);
  if (longest_line(stream) <= wt::MAX_LINE_BYTES && chunk <= wt::RECV_CHUNK_BYTES) {
    wt::fuzz::check(chunked.accepted, "lines up to MAX_LINE_BYTES are always taken");
  }
  for (const wt::Message& message : chunked.messages) {
    wt::fuzz::check(message.is_object(), "messages are objects");
    wt::fuzz::check(wt::fuzz::depth(message, wt::MAX_NESTING) <= wt::MAX_NESTING, "nesting stays in bounds");
    wt::fuzz::check_wire_round_trip(message);
  }
  // A line in the writer's form writes back as exactly itself (the server
  // passes such lines on unparsed).
  wt::LineFramer lines;
  lines.feed_lines(stream, [](std::string_view line) {
    if (!wt::is_wire_form(line)) return;
    const std::optional<wt::Message> read = wt::read_plain_json(line);
    wt::fuzz::check(read && wt::to_wire_json(*read) == line, "a line in the writer's form writes back unchanged");
  });
  const Framed whole = frame(stream, std::max<std::size_t>(stream.size(), 1));
  if (chunked.accepted && whole.accepted) {
    wt::fuzz::check(chunked.messages == whole.messages, "chunking does not change the messages");
  }
  return 0;
}
