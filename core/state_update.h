// What one side of a battle tells the other about its tower, twenty times a
// second: the content of a "STATE_UPDATE" message. The network layer turns it
// into its wire form and back; the battle rules fill it, the HUD and the scene
// read the opponent's. A default-constructed update is what counts before the
// first one arrives (height 0.0, no pieces, neither won nor lost).
#pragma once

#include <string>
#include <vector>

namespace wt {

// One piece of the tower, as sent: body position relative to the baseplate's
// centre (world pixels, x - BASEPLATE_X and y downward), angle in radians, the
// letter and rotation index it was dropped with, and its jelly squash factors.
struct CubeEntry {
  double x = 0.0;          // 1 decimal on the wire
  double y = 0.0;          // 1 decimal
  double angle = 0.0;      // 3 decimals
  char letter = 'I';
  int rotation = 0;        // 0..3
  double squish_x = 1.0;   // 2 decimals
  double squish_y = 1.0;   // 2 decimals
  bool operator==(const CubeEntry&) const = default;
};

struct StateUpdate {
  std::string name{};         // sender's player name
  double height = 0.0;        // tower height in blocks, 2 decimals
  int blocks_count = 0;       // pieces on the tower
  bool lost = false;          // the sender's battle ended and it lost
  bool won = false;           // the sender's battle ended and it won
  double hold_timer = 0.0;    // seconds the race target has been held, 2 decimals
  std::vector<CubeEntry> cubes{};  // oldest piece first
  bool operator==(const StateUpdate&) const = default;
};

}  // namespace wt
