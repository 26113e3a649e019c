/*
 * Forwards calls to the physics engine behind the held reference and turns its placed blocks into
 * the plain structs the rules read. Nothing is cached, so queries show the engine's present state.
 */
#include "core/tower.h"

namespace wt {

void EngineTower::drop_piece(char letter, double x_offset, int rotation) {
  engine_.drop_piece(letter, x_offset, rotation);
}

double EngineTower::top_y() const { return engine_.get_top_y(); }

double EngineTower::height_in_blocks() const { return engine_.get_height_in_blocks(); }

std::vector<Impact> EngineTower::take_impacts() { return engine_.get_and_clear_recent_impacts(); }

std::vector<FallenPiece> EngineTower::take_fallen_pieces() {
  std::vector<FallenPiece> out;
  for (const PlacedBlockPtr& p : engine_.check_fallen_blocks()) out.push_back({p->position().x, p->color});
  return out;
}

std::vector<CubeEntry> EngineTower::pieces() const {
  std::vector<CubeEntry> out;
  out.reserve(engine_.placed_blocks().size());
  for (const PlacedBlockPtr& p : engine_.placed_blocks()) {
    const Vec2 pos = p->position();
    // Only x is made relative to the plate: a body at BASEPLATE_X gives 0, while y stays a world
    // coordinate.
    out.push_back({pos.x - BASEPLATE_X, pos.y, p->angle(), p->shape_name, p->rotation_idx, p->squish_x,
                   p->squish_y});
  }
  return out;
}

void EngineTower::reset() { engine_.reset(); }

}  // namespace wt
