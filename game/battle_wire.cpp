/*
 * Converts a tower snapshot from the wire into the piece list the renderer draws, keeping the
 * order of the pieces.
 */
#include "game/battle_wire.h"

namespace wt {

static_assert(MAX_CUSTOM_CENTERS <= MAX_PIECE_CENTRES, "the scene draws every centre the reader keeps");

OpponentSnapshot to_scene_snapshot(const TowerSnapshot& snapshot) {
  OpponentSnapshot scene;
  // Without cubes the list stays unset, which differs from an empty one.
  if (!snapshot.has_cubes) return scene;
  std::vector<OpponentPiece>& pieces = scene.cubes.emplace();
  pieces.reserve(snapshot.cubes.size());
  for (const PieceSnapshot& p : snapshot.cubes) {
    pieces.push_back({p.x, p.y, p.angle, p.letter, p.rotation, p.squish_x, p.squish_y, p.cube_centers});
  }
  return scene;
}

}  // namespace wt
