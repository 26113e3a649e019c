// Pausing a solo game, apart from any input device: the screen turns its own
// events (a key, a gamepad button, the window losing focus) into requests, and
// this rule says whether the game stands still. A battle never feeds it: the
// opponent plays on, so there is nothing to pause.
//
// While paused the screen skips the physics step, the rules' frame (piece timer,
// hold timer, lost pieces, held keys) and the effects' update, and ignores every
// steering input; the pause card's "Beenden" leaves.
#pragma once

namespace wt {

enum class PauseRequest {
  Toggle,     // the pause key or button, or Escape: pauses, or continues a paused game
  FocusLost,  // the window lost the focus: pauses, never continues
};

struct PauseRule {
  // One request; can_pause is false once the game is over (nothing left to stop).
  // Returns whether the request was used, so the screen does not also treat the
  // event as input.
  bool request(PauseRequest what, bool can_pause);

  bool paused = false;
};

}  // namespace wt
