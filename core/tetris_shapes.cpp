/*
 * Looks up piece shapes by letter and turns them in quarter steps into block centres and corner
 * points, scaled by BLOCK_SIZE and relative to the piece's origin.
 */
#include "core/tetris_shapes.h"

#include <cmath>
#include <numbers>

namespace wt {

bool is_shape_name(char letter) {
  for (char c : SHAPE_NAMES) {
    if (c == letter) return true;
  }
  return false;
}

const ShapeDefinition& shape_definition(char letter) {
  for (const auto& d : SHAPE_DEFINITIONS) {
    if (d.letter == letter) return d;
  }
  // An unknown letter gets the first shape instead of an error; is_shape_name tells the two cases
  // apart.
  return SHAPE_DEFINITIONS.front();
}

std::array<Vec2, 4> get_rotated_blocks(char shape_name, int rotation_index) {
  // Wraps any index into 0..3, negative ones too: -1 % 4 is -1, plus 4 gives 3, so 270 degrees.
  const double a = ((rotation_index % 4 + 4) % 4) * std::numbers::pi / 2.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  std::array<Vec2, 4> out{};
  const auto& blocks = shape_definition(shape_name).blocks;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const double px = blocks[i].x * BLOCK_SIZE;
    const double py = blocks[i].y * BLOCK_SIZE;
    out[i] = {px * c - py * s, px * s + py * c};
  }
  return out;
}

std::array<Quad, 4> get_shape_polygons_relative(char shape_name, int rotation_index) {
  constexpr double h = BLOCK_SIZE / 2.0;
  std::array<Quad, 4> out{};
  const auto centres = get_rotated_blocks(shape_name, rotation_index);
  for (std::size_t i = 0; i < centres.size(); ++i) {
    // Quarter turns leave a square's sides parallel to the axes, so only the centres need
    // rotating.
    const auto [cx, cy] = centres[i];
    out[i] = {{{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}}};
  }
  return out;
}

}  // namespace wt
