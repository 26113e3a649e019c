/*
 * Turns a tower snapshot into one line of JSON text and reads such a line back into a message.
 * Writing rounds the measurements and builds the whole document before encode_line makes text of
 * it; reading measures the bracket depth first and hands the text to the parser only within
 * MAX_NESTING. Neither keeps state between calls.
 */
#include "baseline_wire.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "net/messages.h"

namespace wt::baseline {
namespace {

double rounded(double value, int decimals) {
  const double factor = std::pow(10.0, decimals);
  return std::round(value * factor) / factor;
}

// Brackets inside strings don't count: {"a":"[["} has depth 1. Counting stops once MAX_NESTING is
// passed, so the result is then just over the limit, not the true depth.
int nesting_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > MAX_NESTING) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::string encode_state_update(const TowerSnapshot& snapshot) {
  Message m = Message::object();
  m["type"] = msg::STATE_UPDATE;
  m["name"] = snapshot.name;
  m["height"] = rounded(snapshot.height, 2);
  m["blocks_count"] = snapshot.blocks_count;
  m["lost"] = snapshot.lost;
  m["won"] = snapshot.won;
  m["hold_timer"] = rounded(snapshot.hold_timer, 2);
  Message cubes = Message::array();
  auto& entries = cubes.get_ref<Message::array_t&>();
  entries.reserve(snapshot.cubes.size());
  for (const PieceSnapshot& piece : snapshot.cubes) {
    // The values carry no keys, so their meaning rests on this order alone.
    Message::array_t entry;
    entry.reserve(7);
    entry.emplace_back(rounded(piece.x, 1));
    entry.emplace_back(rounded(piece.y, 1));
    entry.emplace_back(rounded(piece.angle, 3));
    entry.emplace_back(std::string(1, piece.letter));
    entry.emplace_back(piece.rotation);
    entry.emplace_back(rounded(piece.squish_x, 2));
    entry.emplace_back(rounded(piece.squish_y, 2));
    entries.emplace_back(std::move(entry));
  }
  m["cubes"] = std::move(cubes);
  return encode_line(m);
}

// Without the UTF-8 scan the old reader ran first (a few hundred ns on a
// 2.6 KB ASCII line), so the baseline errs on the fast side.
std::optional<Message> parse_message(std::string_view text) {
  if (nesting_depth(text) > MAX_NESTING) return std::nullopt;
  Message parsed = Message::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text gives a discarded value, which is no object either, so
  // this one test refuses both.
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace wt::baseline
