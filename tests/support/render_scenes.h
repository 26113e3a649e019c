// Scene builders for pictures of the tower scene: tests, benchmarks, screenshots.
#pragma once

#include "core/physics_engine.h"
#include "render/opponent_snapshot.h"
#include "render/renderer.h"

namespace wt::test {

// Squashes every third piece (1.12 x 0.88) and turns every fifth by 3 to 12
// degrees. Visual only: the bodies are not stepped afterwards.
void dress_tower(TowerPhysicsEngine& engine);

// The snapshot a peer's state update would carry for this tower.
OpponentSnapshot snapshot_of(const TowerPhysicsEngine& engine);

// Spawns confetti and droplets around the plates until `count` are alive.
void keep_effects_busy(EffectsManager& effects, std::size_t count);

// One battle frame as the battle loop draws it: camera, effects step,
// background, both plates, both towers, the two target lines (race), the
// ghost and the effects in front. Not presented.
void draw_battle_scene(TowerRenderer& scene, const TowerPhysicsEngine& engine,
                       const OpponentSnapshot& opponent, double target_height);

}  // namespace wt::test
