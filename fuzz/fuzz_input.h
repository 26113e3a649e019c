// What the fuzz targets share: the input as text, cut into fields, and the
// check that stops a run when a property of the code under test does not hold
// (libFuzzer then saves the input and prints how to replay it).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "net/protocol.h"

namespace wt::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The first N - 1 fields each end at a line feed; the last one is the rest of
// the input, line feeds and all. Fields the input does not reach are empty.
template <std::size_t N>
std::array<std::string_view, N> fields(std::string_view text) {
  std::array<std::string_view, N> out{};
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const std::size_t end = text.find('\n');
    out[i] = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  out[N - 1] = text;
  return out;
}

inline void check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

// Nesting depth of a JSON value (a scalar is 0), counted up to `limit` + 1.
inline int depth(const Message& value, int limit) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const Message& child : value) {
    if (deepest > limit) break;
    deepest = std::max(deepest, depth(child, limit));
  }
  return deepest + 1;
}

// A message the game sends on (relay, reply) must read back as itself: a pure
// ASCII line, one line feed at its end, and the same JSON value.
inline void check_wire_round_trip(const Message& message) {
  const std::string line = encode_line(message);
  check(!line.empty() && line.back() == '\n', "a line ends with a line feed");
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    check(byte >= 0x20 && byte < 0x7F, "a line is printable ASCII");
  }
  const std::optional<Message> back = parse_message(std::string_view(line).substr(0, line.size() - 1));
  check(back.has_value(), "an encoded message parses");
  check(*back == message, "an encoded message reads back as itself");
}

}  // namespace wt::fuzz
