// The solo HUD over the play field: header card, statistics card (height, pieces,
// points, lives, stability), the hold banner while a new height is being held,
// the next-piece card and the auto-drop timer card. Layout and texts come from
// core/solo_layout.h; this file only draws them.
#pragma once

#include <optional>
#include <string>

#include "core/physics_engine.h"
#include "core/translation.h"
#include "render/renderer.h"

namespace wt {

// What the HUD shows besides the tower's own measurements.
struct SoloHudInfo {
  char next_piece = 'I';
  int score = 0;
  double timer_seconds = 10.0;  // s left before the automatic drop
  double max_timer = 10.0;      // s, the full countdown
  std::string mode_label = tr("SOLO TURMBAU");
  std::optional<double> target_height;  // blocks; given and non-zero, it replaces the status line
  double hold_timer = 0.0;      // s the new height has been held; the banner shows while > 0
  double max_hold_time = 3.0;   // s
  std::string hold_title;       // empty: "Halte den Turm stabil!"
  std::optional<int> lives;     // given: the lives row is shown
  int max_lives = 3;
};

// Draws the whole HUD with the renderer's fonts, icons and preview cubes. Reads the
// engine's height, wobble factor and number of pieces.
void draw_hud(TowerRenderer& renderer, const TowerPhysicsEngine& physics_engine, const SoloHudInfo& info);

}  // namespace wt
