/*
 * Checks the block geometry of the pieces in pixels relative to the piece's origin, first against
 * a few hand-written rotations, then for the whole shape table. Blocks are 36 wide, so corners lie
 * 18 from a centre.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/tetris_shapes.h"

using namespace wt;

namespace {
void expect_near(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
}
}  // namespace

TEST(TetrisShapes, RotatedCentresTable) {
  struct Case {
    char letter;
    int rotation;
    std::array<Vec2, 4> centres;
  };
  const Case cases[] = {
      {'I', 1, {{{0, -54}, {0, -18}, {0, 18}, {0, 54}}}},
      {'T', 2, {{{36, 0}, {0, 0}, {-36, 0}, {0, 36}}}},
      {'L', 1, {{{0, -36}, {0, 0}, {0, 36}, {36, 36}}}},
      {'Z', 3, {{{-36, 36}, {-36, 0}, {0, 0}, {0, -36}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + std::to_string(c.rotation));
    const auto got = get_rotated_blocks(c.letter, c.rotation);
    for (int i = 0; i < 4; ++i) expect_near(got[i], c.centres[i]);
  }
}

TEST(TetrisShapes, EveryPieceAndRotationGivesSquaresAroundItsCentres) {
  for (const auto& def : SHAPE_DEFINITIONS) {
    for (int r = 0; r < 4; ++r) {
      const auto centres = get_rotated_blocks(def.letter, r);
      const auto polys = get_shape_polygons_relative(def.letter, r);
      for (int i = 0; i < 4; ++i) {
        if (r == 0) expect_near(centres[i], {def.blocks[i].x * 36, def.blocks[i].y * 36});
        const auto& q = polys[i];
        const auto [cx, cy] = centres[i];
        // Corners start at the smallest x and y and go along x first: centre (36, 0) gives (18,
        // -18), (54, -18), (54, 18), (18, 18).
        expect_near(q[0], {cx - 18, cy - 18});
        expect_near(q[1], {cx + 18, cy - 18});
        expect_near(q[2], {cx + 18, cy + 18});
        expect_near(q[3], {cx - 18, cy + 18});
      }
    }
    EXPECT_EQ(def.color, pastel_color(def.letter));
  }
}
