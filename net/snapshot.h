// The tower snapshot each battle sends twenty times a second ("STATE_UPDATE"),
// and the checked record the opponent's side is drawn from.
//
// Wire form: {"type": "STATE_UPDATE", "name", "height" (blocks, 2 decimals),
// "blocks_count", "lost", "won", "hold_timer" (seconds, 2 decimals), "cubes"}; each
// cube entry is [x − BASEPLATE_X (1 decimal), y (1 decimal), angle in radians
// (3 decimals), letter, rotation index, squish_x, squish_y (2 decimals)].
// Readers also take shorter entries (rotation 0, squish 1.0) and keyed entries
// {"x", "y", "angle", "shape_name"/"shape", "rot"/"rotation_idx",
// "squish_x"/"sx", "squish_y"/"sy", "cube_centers"}.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tetris_shapes.h"
#include "net/protocol.h"

namespace wt {

// Bounds applied to a peer's snapshot before anything draws or records it.
// How a snapshot line in the writer's form begins: what readers and the game
// server tell snapshots from other lines by, without parsing.
inline constexpr std::string_view SNAPSHOT_LINE_START = R"({"type": "STATE_UPDATE")";
inline constexpr std::size_t MAX_SNAPSHOT_PIECES = 512;  // further entries are ignored
inline constexpr double MAX_SNAPSHOT_COORDINATE = 100000.0;  // world pixels; beyond: entry skipped
inline constexpr double MAX_SNAPSHOT_ANGLE = 100000.0;       // radians; beyond: entry skipped
inline constexpr double MIN_SQUISH = 0.5, MAX_SQUISH = 2.0;   // squash factors are clamped
inline constexpr double MAX_SNAPSHOT_HEIGHT = 1000.0;         // blocks; height is clamped to 0..this
inline constexpr double MAX_HOLD_SECONDS = 60.0;              // hold_timer is clamped to 0..this
inline constexpr std::size_t MAX_CUSTOM_CENTERS = 8;          // cube_centers of a keyed entry

struct PieceSnapshot {
  double x = 0.0;      // body x relative to the baseplate centre, world pixels
  double y = 0.0;      // body y, world pixels, downward positive
  double angle = 0.0;  // radians
  char letter = 'I';   // always a catalogue letter
  int rotation = 0;    // 0 to 3
  double squish_x = 1.0;
  double squish_y = 1.0;
  // Local cube centres (world pixels) sent by a keyed entry; empty: take them
  // from the catalogue with get_rotated_blocks(letter, rotation).
  std::vector<Vec2> cube_centers;
};

struct TowerSnapshot {
  std::string name;
  double height = 0.0;  // blocks
  int blocks_count = 0;
  bool lost = false;
  bool won = false;
  double hold_timer = 0.0;  // seconds
  // False when the message had no `cubes` member: the drawing then keeps its
  // smoothing table as it is; an empty list clears it.
  bool has_cubes = false;
  std::vector<PieceSnapshot> cubes;  // placement order
};

// The STATE_UPDATE message of a snapshot, rounded as the wire form says.
Message make_state_update(const TowerSnapshot& snapshot);
// The same message as one framed line, written straight from the snapshot:
// byte for byte encode_line(make_state_update(snapshot)), at a fraction of the
// cost (the battle sends it twenty times a second).
std::string encode_state_update(const TowerSnapshot& snapshot);

// The checked snapshot of a received message; nullopt unless it is an object of
// type STATE_UPDATE. Missing or unusable members take their neutral value
// (flags false, numbers 0); unusable cube entries are skipped one by one.
std::optional<TowerSnapshot> read_state_update(const Message& message);

}  // namespace wt
