// The controls of both play screens, apart from the screens: which input event
// moves, turns or drops the piece under control, and which steering keys are
// being held. Solo and battle rules share the same four operations (nudge, aim,
// rotate, request_drop), so apply_piece_command works with either.
//
// Keys and gamepad buttons follow the player's bindings (display/controls.h);
// the standard ones:
//   Left / Right, A / D    nudge the ghost (held: it keeps moving every frame)
//   R, Up                  turn a quarter
//   Space                  drop
//   P, gamepad Start       pause / continue (solo only; losing the focus pauses too)
//   gamepad (the left stick arrives as the D-pad, see display/game_controllers.h):
//     D-pad / stick left, right   nudge the ghost (held: it keeps moving, like the arrow keys)
//     Y, right shoulder, D-pad / stick up   turn a quarter
//     X, left shoulder            turn a quarter back
//     A                           drop
// Fixed, whatever the bindings:
//   left click             drop
//   pointer motion         the ghost follows the pointer
//   wheel                  one quarter turn per notch, forward = +1
//   right click            turn a quarter
//   gamepad A / B          on a result banner: the left button (like Space) / "Hauptmenü"
//   gamepad Back           like Escape
//
// Escape (or Back) never throws a running game away: solo mode pauses, a battle
// asks first. Window close leaves at once.
#pragma once

#include <SDL.h>

#include <optional>

#include "core/pause.h"
#include "core/piece_control.h"
#include "core/tower.h"
#include "display/controls.h"

namespace wt {

class TowerRenderer;

struct PieceCommand {
  enum class Kind { Nudge, Aim, Rotate, Drop };
  Kind kind = Kind::Drop;
  int steps = 0;          // Nudge: -1 left, +1 right; Rotate: quarter turns
  double x_offset = 0.0;  // Aim: ghost offset from the plate's centre, world px
};

// Where the pointer steers to: the window width, the UI scale and how far the
// own tower is drawn from the window's centre (world px; 0 in solo).
struct AimFrame {
  int window_width = SCREEN_WIDTH;
  double scale = 1.0;
  double tower_shift = 0.0;
};

// What an event asks of the piece under control; none for every other event.
// Key repeats are ignored (a held key steers through HeldKeyTracker instead).
std::optional<PieceCommand> piece_command(const SDL_Event& event, const AimFrame& aim,
                                          const KeyBindings& keys = KeyBindings::standard());

// What an event asks of the pause: a pause key or button (P, Start) toggles, the
// window losing the focus pauses; none for every other event.
std::optional<PauseRequest> pause_request(const SDL_Event& event, const KeyBindings& keys = KeyBindings::standard());

// Whether the event is a key press (not a repeat) of `key`.
bool key_pressed(const SDL_Event& event, SDL_Keycode key);

// Whether the event is a press of the gamepad button.
bool pad_pressed(const SDL_Event& event, SDL_GameControllerButton button);

// Whether the event asks to leave the screen: window closed, Escape or the
// gamepad's Back button.
bool leave_request(const SDL_Event& event);

// The keys that confirm a result card (Space, Return and keypad Enter, the
// gamepad's A) are keys that drop pieces, so a card takes them only as a fresh
// press: the key went down while up before, once the card had been on screen
// for CARD_ARM_FRAMES. A player still dropping when the game ends (a press in its
// last moments, or a key held across the end) sees the result before a key
// leaves it. Clicks on the card's buttons are not held back.
inline constexpr int CARD_ARM_FRAMES = 30;  // 0.5 s at 60 frames per second

class ResultCardKeys {
 public:
  // Every event of the screen, in order (the card's or not). True for a fresh
  // press of a confirm key on an armed card; with_return: Return and keypad
  // Enter confirm too, not only Space and A.
  bool confirms(const SDL_Event& event, bool with_return);
  // After each frame is drawn: whether the card was on it.
  void frame_drawn(bool card_shown);

 private:
  unsigned held_ = 0;  // bits of the confirm keys that are down
  int shown_frames_ = 0;
};

// Tracks the steering keys and the D-pad's left and right from the events a
// screen sees, so scripted input steers exactly like a keyboard. Losing the window focus releases them: a key
// let go in another window must not keep the ghost moving.
class HeldKeyTracker {
 public:
  explicit HeldKeyTracker(const KeyBindings& keys = KeyBindings::standard()) : keys_(keys) {}
  void on_event(const SDL_Event& event);
  HeldKeys held() const;

 private:
  // The steering keys and buttons that are down, per device and slot.
  using Down = std::array<std::array<bool, BINDING_SLOTS>, 2>;
  void follow(InputDevice device, int code, bool down);
  KeyBindings keys_;
  Down left_{}, right_{};
};

// Runs the command on either game's rules.
template <class Rules>
void apply_piece_command(Rules& rules, Tower& tower, const PieceCommand& command) {
  switch (command.kind) {
    case PieceCommand::Kind::Nudge: rules.nudge(command.steps); break;
    case PieceCommand::Kind::Aim: rules.aim(command.x_offset); break;
    case PieceCommand::Kind::Rotate: rules.rotate(command.steps); break;
    case PieceCommand::Kind::Drop: rules.request_drop(tower); break;
  }
}

// A resized window: the display manager follows it and the scene takes the new
// UI scale. True when `e` was that.
bool follow_window_resize(const SDL_Event& e, TowerRenderer& renderer);

}  // namespace wt
