// The opponent's tower as the scene draws it: a plain record filled by the
// battle from the opponent's latest validated state update (one entry per piece
// of the "cubes" list, in placement order). No wire format lives here.
#pragma once

#include <optional>
#include <vector>

namespace wt {

struct OpponentPiece {
  double x = 0.0;      // body x minus BASEPLATE_X, world pixels
  double y = 0.0;      // body y, world pixels (downward)
  double angle = 0.0;  // body angle, radians
  // Piece letter; an entry the battle could not read keeps its place with 0 here,
  // so the pieces behind it keep their positions (the scene skips it).
  char shape_name = 0;
  int rotation_idx = 0;
  double squish_x = 1.0;
  double squish_y = 1.0;
};

struct OpponentSnapshot {
  // nullopt: the update had no "cubes" list (the smoothing state stays as it
  // was); an empty list is a tower without pieces.
  std::optional<std::vector<OpponentPiece>> cubes;
};

// More pieces than any real tower holds; entries beyond are not drawn.
inline constexpr std::size_t MAX_OPPONENT_PIECES = 400;

}  // namespace wt
