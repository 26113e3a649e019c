/*
 * Turns SDL events into what the play screens act on: commands for the piece under control, pause
 * and leave requests, the confirmation of a result card, a window resize. The free functions judge
 * one event at a time, while HeldKeyTracker and ResultCardKeys remember which keys are down and so
 * have to see releases and focus losses as well as presses. Bindings decide the steering and pause
 * keys; the mouse, Escape and the card's keys are fixed.
 */
#include "game/play_input.h"

#include <algorithm>

#include "display/display_manager.h"
#include "render/renderer.h"

namespace wt {
namespace {

using Kind = PieceCommand::Kind;

// Quarter turns for a wheel movement of `notches`: one per notch, but at most one
// full turn, so a runaway value cannot flood the frame with "rotate" sounds.
int wheel_steps(int notches) {
  constexpr int FULL_TURN = 4;
  // Dropping whole turns leaves the piece at the same angle: 10 notches become 4 + 10 % 4 = 6, and
  // -9 become -4 + -1 = -5, since % keeps the sign. The result stays within -7 to 7.
  if (notches > FULL_TURN) return FULL_TURN + notches % FULL_TURN;
  if (notches < -FULL_TURN) return -FULL_TURN + notches % FULL_TURN;
  return notches;
}

// The command of a bound key or button; none for pause and unbound ones.
std::optional<PieceCommand> bound_command(std::optional<PlayAction> action) {
  if (!action) return std::nullopt;
  switch (*action) {
    case PlayAction::MoveLeft: return PieceCommand{Kind::Nudge, -1};
    case PlayAction::MoveRight: return PieceCommand{Kind::Nudge, +1};
    case PlayAction::RotateCw: return PieceCommand{Kind::Rotate, 1};
    case PlayAction::RotateCcw: return PieceCommand{Kind::Rotate, -1};
    case PlayAction::Drop: return PieceCommand{Kind::Drop};
    case PlayAction::Pause: return std::nullopt;
  }
  return std::nullopt;
}

// One bit per confirm key of a result card; 0 for every other event.
unsigned card_key_bit(const SDL_Event& event) {
  constexpr unsigned SPACE = 1, RETURN = 2, KEYPAD_ENTER = 4, PAD_A = 8;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      switch (event.key.keysym.sym) {
        case SDLK_SPACE: return SPACE;
        case SDLK_RETURN: return RETURN;
        case SDLK_KP_ENTER: return KEYPAD_ENTER;
        default: return 0;
      }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: return event.cbutton.button == SDL_CONTROLLER_BUTTON_A ? PAD_A : 0;
    default: return 0;
  }
}

}  // namespace

bool ResultCardKeys::confirms(const SDL_Event& event, bool with_return) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    held_ = 0;  // a key let go in another window is up
    return false;
  }
  const unsigned bit = card_key_bit(event);
  if (bit == 0) return false;
  if (event.type == SDL_KEYUP || event.type == SDL_CONTROLLERBUTTONUP) {
    held_ &= ~bit;
    return false;
  }
  // A fresh press finds its bit clear and is no auto-repeat. The repeat check matters after a
  // focus loss, which clears the bit of a key that may still be down.
  const bool fresh = (held_ & bit) == 0 && !(event.type == SDL_KEYDOWN && event.key.repeat != 0);
  // Noted even when the press is refused below, so a key pressed too early has to be let go first:
  // down at frame 10 and still held at frame 40, it confirms nothing.
  held_ |= bit;
  // The bit test above leaves Space, Return and keypad Enter as the possible keys, so one that is
  // not Space is one of the two Enter keys.
  const bool is_return = event.type == SDL_KEYDOWN && event.key.keysym.sym != SDLK_SPACE;
  if (is_return && !with_return) return false;
  return fresh && shown_frames_ >= CARD_ARM_FRAMES;
}

void ResultCardKeys::frame_drawn(bool card_shown) {
  // The count stops at CARD_ARM_FRAMES and falls to 0 on a frame without the card, so the next
  // card has to arm anew.
  shown_frames_ = card_shown ? std::min(shown_frames_ + 1, CARD_ARM_FRAMES) : 0;
}

bool pad_pressed(const SDL_Event& event, SDL_GameControllerButton button) {
  return event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.button == button;
}

bool leave_request(const SDL_Event& event) {
  // Auto-repeats of Escape count here, unlike in key_pressed().
  return event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ||
         pad_pressed(event, SDL_CONTROLLER_BUTTON_BACK);
}

bool key_pressed(const SDL_Event& event, SDL_Keycode key) {
  return event.type == SDL_KEYDOWN && event.key.repeat == 0 && event.key.keysym.sym == key;
}

std::optional<PauseRequest> pause_request(const SDL_Event& event, const KeyBindings& keys) {
  if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
      keys.is(PlayAction::Pause, InputDevice::Keyboard, event.key.keysym.sym)) {
    return PauseRequest::Toggle;
  }
  if (event.type == SDL_CONTROLLERBUTTONDOWN && keys.is(PlayAction::Pause, InputDevice::Gamepad, event.cbutton.button)) {
    return PauseRequest::Toggle;
  }
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    // Kept apart from Toggle, which would resume a game that is already paused.
    return PauseRequest::FocusLost;
  }
  return std::nullopt;
}

std::optional<PieceCommand> piece_command(const SDL_Event& event, const AimFrame& aim, const KeyBindings& keys) {
  switch (event.type) {
    case SDL_KEYDOWN:
      if (event.key.repeat != 0) return std::nullopt;
      return bound_command(keys.action_for_key(event.key.keysym.sym));
    case SDL_MOUSEMOTION:
      return PieceCommand{Kind::Aim, 0,
                          pointer_x_offset(event.motion.x, aim.window_width, aim.scale, aim.tower_shift)};
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      // SDL reports a flipped wheel with the opposite sign, so negating restores the physical
      // direction. A purely sideways scroll has y = 0 and turns nothing.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) return std::nullopt;
      return PieceCommand{Kind::Rotate, wheel_steps(notches)};
    }
    case SDL_CONTROLLERBUTTONDOWN: return bound_command(keys.action_for_button(event.cbutton.button));
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) return PieceCommand{Kind::Drop};
      if (event.button.button == SDL_BUTTON_RIGHT) return PieceCommand{Kind::Rotate, 1};
      return std::nullopt;
    default: return std::nullopt;
  }
}

void HeldKeyTracker::on_event(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    left_ = right_ = {};
    return;
  }
  if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) {
    follow(InputDevice::Gamepad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
  } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    follow(InputDevice::Keyboard, event.key.keysym.sym, event.type == SDL_KEYDOWN);
  }
}

void HeldKeyTracker::follow(InputDevice device, int code, bool down) {
  const auto d = static_cast<std::size_t>(device);
  for (std::size_t slot = 0; slot < BINDING_SLOTS; ++slot) {
    // Each slot has its own state: with two keys bound to left, letting one go keeps the ghost
    // moving while the other is still down.
    if (keys_.slots(device, PlayAction::MoveLeft)[slot] == code) left_[d][slot] = down;
    if (keys_.slots(device, PlayAction::MoveRight)[slot] == code) right_[d][slot] = down;
  }
}

HeldKeys HeldKeyTracker::held() const {
  const auto any = [](const Down& down) {
    return std::any_of(down.begin(), down.end(),
                       [](const auto& slots) { return std::find(slots.begin(), slots.end(), true) != slots.end(); });
  };
  return {any(left_), any(right_)};
}

bool follow_window_resize(const SDL_Event& e, TowerRenderer& renderer) {
  if (e.type != SDL_WINDOWEVENT || e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return false;
  // The display manager goes first, so that the renderer's scale check after it can see the new
  // size.
  display_mgr().handle_resize(e.window.data1, e.window.data2);
  renderer._check_scale();
  return true;
}

}  // namespace wt
