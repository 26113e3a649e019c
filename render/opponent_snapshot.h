// The opponent's tower as the scene draws it: a plain record filled by the
// battle from the opponent's latest validated state update (one entry per piece
// of the "cubes" list, in placement order). No wire format lives here.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/tetris_shapes.h"

namespace wt {

struct OpponentPiece {
  double x = 0.0;      // body x minus BASEPLATE_X, world pixels
  double y = 0.0;      // body y, world pixels (downward)
  double angle = 0.0;  // body angle, radians
  // Piece letter. The battle fills in catalogue letters only: an entry of the
  // update that it could not read is left out of the list altogether, so the
  // pieces behind it move up one place. The scene skips an entry whose letter
  // is not in the catalogue or whose numbers are not finite.
  char shape_name = 0;
  int rotation_idx = 0;
  double squish_x = 1.0;
  double squish_y = 1.0;
  // Cube centres in body coordinates (world pixels) when the sender gave its
  // own; empty: get_rotated_blocks(shape_name, rotation_idx). The first
  // MAX_PIECE_CENTRES are drawn.
  std::vector<Vec2> cube_centers;
};

inline constexpr std::size_t MAX_PIECE_CENTRES = 8;

struct OpponentSnapshot {
  // nullopt: the update had no "cubes" list (the smoothing state stays as it
  // was); an empty list is a tower without pieces.
  std::optional<std::vector<OpponentPiece>> cubes;
};

// More pieces than any real tower holds; entries beyond are not drawn.
inline constexpr std::size_t MAX_OPPONENT_PIECES = 400;

}  // namespace wt
