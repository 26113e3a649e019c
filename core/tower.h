// The rules' view of one tower's physics world: what they measure and what they
// do to it. The play screens pass an EngineTower over their TowerPhysicsEngine
// (and keep stepping the engine themselves); tests pass a scripted tower.
#pragma once

#include <vector>

#include "core/physics_engine.h"
#include "core/state_update.h"

namespace wt {

// A piece that fell off the platform: where its body was (world pixels) and its colour.
struct FallenPiece {
  double x = 0.0;
  Rgb color = DANGER_COLOR;
};

class Tower {
 public:
  virtual ~Tower() = default;

  // Spawns a piece above the tower, x_offset world pixels from the plate's centre.
  virtual void drop_piece(char letter, double x_offset, int rotation) = 0;
  // The highest point of any piece, world y (smaller is higher).
  virtual double top_y() const = 0;
  virtual double height_in_blocks() const = 0;
  // Collisions since the last call.
  virtual std::vector<Impact> take_impacts() = 0;
  // Removes the pieces that fell off, oldest first.
  virtual std::vector<FallenPiece> take_fallen_pieces() = 0;
  // Every piece in the world, oldest first, relative to the plate's centre, unrounded.
  virtual std::vector<CubeEntry> pieces() const = 0;
  // Empties the world for a new game.
  virtual void reset() = 0;
};

class EngineTower final : public Tower {
 public:
  explicit EngineTower(TowerPhysicsEngine& engine) : engine_(engine) {}

  void drop_piece(char letter, double x_offset, int rotation) override;
  double top_y() const override;
  double height_in_blocks() const override;
  std::vector<Impact> take_impacts() override;
  std::vector<FallenPiece> take_fallen_pieces() override;
  std::vector<CubeEntry> pieces() const override;
  void reset() override;

 private:
  TowerPhysicsEngine& engine_;
};

}  // namespace wt
