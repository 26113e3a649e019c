// A tower whose measurements a test sets directly, for driving the game rules
// through scripted heights, impacts and lost pieces without physics.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/tower.h"

namespace wt::test {

struct ScriptedTower final : Tower {
  struct Drop {
    char letter;
    double x_offset;
    int rotation;
  };

  double height = 0.0;     // blocks; the top follows it
  double drop_rise = 0.0;  // blocks the height jumps on a drop (the new piece hangs above)
  std::vector<Impact> impacts;
  std::vector<FallenPiece> fallen;
  std::vector<CubeEntry> cubes;
  std::vector<Drop> drops;
  int resets = 0;

  void drop_piece(char letter, double x_offset, int rotation) override {
    drops.push_back({letter, x_offset, rotation});
    height += drop_rise;
  }
  double top_y() const override { return 726.0 - height * BLOCK_SIZE; }
  double height_in_blocks() const override { return height; }
  std::vector<Impact> take_impacts() override { return std::exchange(impacts, {}); }
  std::vector<FallenPiece> take_fallen_pieces() override { return std::exchange(fallen, {}); }
  std::vector<CubeEntry> pieces() const override { return cubes; }
  void reset() override {
    ++resets;
    height = 0.0;
    impacts.clear();
    fallen.clear();
    cubes.clear();
  }
};

// Hands out the letters of `order` in turn, for ever.
inline PieceGenerator cycling_pieces(std::string order = "IOTLJSZ") {
  return [order = std::move(order), i = std::size_t{0}]() mutable { return order[i++ % order.size()]; };
}

}  // namespace wt::test
