// Properties of the network readers' results, shared by the network targets.
#pragma once

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/tetris_shapes.h"
#include "fuzz/fuzz_support.h"
#include "net/messages.h"
#include "net/snapshot.h"

namespace wt::fuzz {

// Nesting depth of a JSON value (a scalar is 0), counted up to `limit` + 1.
inline int depth(const Message& value, int limit) {
  // An empty array or object is structured too, so it counts 1 although it has no children.
  // Example: [[1], 2] gives 2, as the scalars give 0, the inner array 1 and the outer one 2.
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const Message& child : value) {
    // One child past the limit already puts this level past it, so the remaining siblings cannot
    // change the outcome.
    if (deepest > limit) break;
    deepest = std::max(deepest, depth(child, limit));
  }
  return deepest + 1;
}

// A message the game sends on (relay, reply, echo) must read back as itself: a
// pure ASCII line, one line feed at its end, and the same JSON value.
inline void check_wire_round_trip(const Message& message) {
  const std::string line = encode_line(message);
  check(!line.empty() && line.back() == '\n', "a line ends with a line feed");
  // The bound leaves out the closing line feed, so a second one inside the line fails as a control
  // byte; a reader that splits at line feeds would cut the message there.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    check(byte >= 0x20 && byte < 0x7F, "a line is printable ASCII");
  }
  const std::optional<Message> back = parse_message(std::string_view(line).substr(0, line.size() - 1));
  check(back.has_value(), "an encoded message parses");
  // Numbers compare by value here: 1 and 1.0 count as equal, so a changed number kind does not
  // show.
  check(*back == message, "an encoded message reads back as itself");
}

inline void check_room_settings(const RoomSettings& room) {
  check(room.mode == MODE_RACE || room.mode == MODE_SURVIVAL, "the mode is a known one");
  check(room.target_height >= MIN_TARGET_HEIGHT && room.target_height <= MAX_TARGET_HEIGHT,
        "the target height is within its range");
  check(room.drop_seconds >= MIN_DROP_SECONDS && room.drop_seconds <= MAX_DROP_SECONDS,
        "the drop time is within its range");
  check_clean_text(room.server_name, MAX_ROOM_NAME);
}

// Runs on a snapshot as received and again on its re-read copy, so the limits must also hold after
// the wire rounding.
inline void check_snapshot(const TowerSnapshot& s) {
  check_clean_text(s.name, MAX_PLAYER_NAME);
  check(s.height >= 0.0 && s.height <= MAX_SNAPSHOT_HEIGHT, "the height is within its bounds");
  check(s.hold_timer >= 0.0 && s.hold_timer <= MAX_HOLD_SECONDS, "the hold time is within its bounds");
  // Only the sign is checked: the count has no upper bound here and need not match the number of
  // cubes.
  check(s.blocks_count >= 0, "the block count is not negative");
  check(s.cubes.size() <= MAX_SNAPSHOT_PIECES, "the piece count is within its bounds");
  // NaN fails this test, since a comparison with it is false; a coordinate that is not a number
  // needs no check of its own.
  const auto within = [](double v, double limit) { return std::abs(v) <= limit; };
  for (const PieceSnapshot& p : s.cubes) {
    check(within(p.x, MAX_SNAPSHOT_COORDINATE) && within(p.y, MAX_SNAPSHOT_COORDINATE),
          "piece positions are within their bounds");
    check(within(p.angle, MAX_SNAPSHOT_ANGLE), "piece angles are within their bounds");
    check(is_shape_name(p.letter), "piece letters are catalogue letters");
    check(p.rotation >= 0 && p.rotation <= 3, "rotations are 0 to 3");
    check(p.squish_x >= MIN_SQUISH && p.squish_x <= MAX_SQUISH && p.squish_y >= MIN_SQUISH && p.squish_y <= MAX_SQUISH,
          "squash factors are within their bounds");
    check(p.cube_centers.size() <= MAX_CUSTOM_CENTERS, "cube centres are within their count");
    for (const Vec2& c : p.cube_centers) {
      check(within(c.x, MAX_SNAPSHOT_COORDINATE) && within(c.y, MAX_SNAPSHOT_COORDINATE),
            "cube centres are within their bounds");
    }
  }
}

}  // namespace wt::fuzz
