// A gamepad made of SDL's virtual joystick, for the tools that play the game
// without a mouse or keyboard. It has the standard controller layout (SDL maps
// its buttons and axes in SDL_GameControllerButton / Axis order), so SDL
// announces it as a game controller; the game opens it itself, and this keeps a
// handle of its own to move the buttons and sticks. Attach it after SDL_Init.
//
// SDL holds back gamepad events from a program whose window has no input focus,
// which a headless window never has: set SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
// before SDL starts.
#pragma once

#include <SDL.h>

namespace wt::tools {

class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Wimzel Testpad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool ok() const { return joystick_ != nullptr; }
  void button(int which, bool down) { SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0); }
  void axis(int which, int value) { SDL_JoystickSetVirtualAxis(joystick_, which, static_cast<Sint16>(value)); }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace wt::tools
