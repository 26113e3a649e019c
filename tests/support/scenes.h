// Shared scene builders for tests, benchmarks and tools.
#pragma once

#include <string>

#include "core/physics_engine.h"
#include "core/replay_format.h"

namespace wt::test {

// Builds a settled, stable tower of `pieces` pieces: rows of three O pieces
// alternating with rows of two flat I pieces, each piece stepped until it rests.
// Returns the number of pieces standing afterwards.
int build_settled_tower(TowerPhysicsEngine& engine, int pieces, int settle_frames = 90);

// Drops an I piece well beyond the baseplate's edge (side -1 left, +1 right).
PlacedBlock& drop_off_side(TowerPhysicsEngine& engine, int side);

// Steps the engine `frames` times at 1/60 s, moving the game clock along with it
// when the clock is fixed.
void run_frames(TowerPhysicsEngine& engine, int frames);

// A recorded solo game that builds the settled tower's rows (three O, two flat
// I) with a drop every `frames_between` frames, as the solo screen records it:
// the ghost of a best game for benchmarks and tests.
ReplayFile record_tower_game(const std::string& player, int pieces, int frames_between = 30);

}  // namespace wt::test
