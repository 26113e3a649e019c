// Network scene builders shared by the network tests and benchmarks.
#pragma once

#include <string>

#include "core/tetris_shapes.h"
#include "net/server.h"
#include "net/snapshot.h"

namespace wt::test {

// A server on 127.0.0.1 at a free port, with its discovery on a free port too,
// so tests never meet another server on this machine.
inline ServerSettings loopback_server_settings() {
  ServerSettings settings;
  settings.host = "127.0.0.1";
  settings.port = 0;
  settings.discovery_port = 0;
  return settings;
}

// A snapshot of a standing tower of `pieces` pieces, five to a row, with every
// letter and rotation and slightly squashed cubes: what a battle sends late in
// a game.
inline TowerSnapshot sample_tower_snapshot(const std::string& name, int pieces = 60) {
  TowerSnapshot tower;
  tower.name = name;
  tower.height = pieces / 5 + 0.37;
  tower.blocks_count = pieces;
  tower.hold_timer = 1.25;
  tower.has_cubes = true;
  for (int i = 0; i < pieces; ++i) {
    tower.cubes.push_back({(i % 5) * 30.0 - 60.0 + 0.123, 708.0 - (i / 5) * 36.0 + 0.456, 0.0123 * (i % 9),
                           SHAPE_NAMES[static_cast<std::size_t>(i) % SHAPE_NAMES.size()], i % 4, 1.0 + 0.01 * (i % 3),
                           1.0 - 0.01 * (i % 4), {}});
  }
  return tower;
}

}  // namespace wt::test
