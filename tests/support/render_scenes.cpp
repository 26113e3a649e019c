/*
 * Turns a physics engine's placed blocks into a two-tower battle picture. A caller can deform the
 * tower, copy it into a snapshot for the opponent's side, fill up the effects and draw a frame.
 * Deform before copying, as the snapshot does not follow later changes.
 */
#include "support/render_scenes.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <numbers>

namespace wt::test {

void dress_tower(TowerPhysicsEngine& engine) {
  int i = 0;
  for (const PlacedBlockPtr& b : engine.placed_blocks()) {
    if (i % 3 == 1) {
      b->squish_x = 1.12;
      b->squish_y = 0.88;
    }
    // Here i is 2, 7, 12 and so on, so i % 10 is 2 or 7 and the angle 5 or 10 degrees.
    if (i % 5 == 2) cpBodySetAngle(b->body, (3.0 + (i % 10)) * std::numbers::pi / 180.0);
    ++i;
  }
}

OpponentSnapshot snapshot_of(const TowerPhysicsEngine& engine) {
  OpponentSnapshot s;
  s.cubes.emplace();
  for (const PlacedBlockPtr& b : engine.placed_blocks()) {
    const Vec2 p = b->position();
    s.cubes->push_back({p.x - BASEPLATE_X, p.y, b->angle(), b->shape_name, b->rotation_idx, b->squish_x,
                        b->squish_y, {}});
  }
  return s;
}

void keep_effects_busy(EffectsManager& effects, std::size_t count) {
  bool droplets = false;
  // Counts both kinds together and checks only between batches, so the total may end above count.
  while (effects.particles.size() + effects.jelly_droplets.size() < count) {
    if (droplets) {
      effects.spawn_jelly_droplets(BASEPLATE_X - 240, 600, std::nullopt, 8);
    } else {
      effects.spawn_confetti(BASEPLATE_X + 240, 500, 10);
    }
    droplets = !droplets;
  }
}

void draw_battle_scene(TowerRenderer& scene, const TowerPhysicsEngine& engine,
                       const OpponentSnapshot& opponent, double target_height) {
  const double top = engine.get_top_y();
  // The camera and effects move on first, then drawing runs from back to front.
  scene.update_camera(top);
  scene.effects.update();
  scene.draw_background();
  scene.draw_baseplate(&engine, -240, "DU: ANNA", ACCENT_COLOR);
  scene.draw_baseplate(nullptr, 240, "GEGNER: BERND", ACCENT_PINK);
  scene.draw_blocks(engine, -240);
  scene.draw_opponent_blocks(&opponent, 240);
  scene.draw_target_line(engine, target_height, -240);
  scene.draw_target_line(engine, target_height, 240);
  scene.draw_ghost_piece('T', 20, 1, top, -240);
  scene.effects.draw_foreground(scene.screen(), 0, 0, 0, scene.transform());
}

}  // namespace wt::test
