// The battle screen of two players on one machine: both towers live in this one
// game, the left player's on the left, the right player's on the right, each
// with its own physics world, its effects and its sounds on its side of the
// stereo picture. The rules are the online battle's (core/couch_match.h); this
// is the wiring of input, physics, sounds, effects and drawing. Nothing is
// recorded.
//
// Input is kept apart: the keyboard and mouse always steer the left player's
// piece, as does the first gamepad when two are connected; the right player
// plays with the other gamepad (core/couch_seats.h). P, Escape, a pad's Start or
// Back, or the window losing the focus pause the battle for both; a pad pulled
// out pauses it until a pad is plugged in again.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/couch_match.h"
#include "core/couch_seats.h"
#include "core/physics_engine.h"
#include "display/controls.h"
#include "game/battle_mode_screen.h"
#include "render/canvas.h"
#include "render/renderer.h"

namespace wt {

struct CouchBattleOptions {
  ScaleSource scale;                  // empty: the display manager's UI scale
  std::optional<std::vector<PadId>> pads;  // the pads at the start; none: those SDL knows of
  std::optional<KeyBindings> controls;     // both players' keys and buttons; none: the settings file's
};

// The screen frame by frame, for run_couch_battle, tests and benchmarks.
class CouchBattle {
 public:
  CouchBattle(Canvas& screen, const CouchSettings& settings, CouchBattleOptions options = {});
  ~CouchBattle();
  CouchBattle(const CouchBattle&) = delete;
  CouchBattle& operator=(const CouchBattle&) = delete;

  // One frame: music, physics, rules, input, drawing and present. The way out
  // once the players have left ("Zurück zur Lobby" or the main menu).
  std::optional<BattleExit> frame();

  // Side 0 is the left player's, side 1 the right one's.
  TowerPhysicsEngine& engine(int side);
  EffectsManager& effects();
  const CouchMatch& match() const;
  bool paused() const;

 private:
  class Screen;
  std::unique_ptr<Screen> screen_;
};

// Runs until the players leave.
BattleExit run_couch_battle(Canvas& screen, const CouchSettings& settings);

}  // namespace wt
