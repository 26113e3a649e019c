// Gamepads through SDL's game-controller API, opened as they are plugged in and
// closed as they are pulled out. SDL reports a controller's buttons and sticks
// only while it is open, and it announces every device present at start-up and
// every later one with SDL_CONTROLLERDEVICEADDED; the frame runner hands those
// events to the one set of the running program (frames::use_game_controllers).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace wt {

// The left stick also acts as the D-pad, so a screen reads one kind of input:
// pushed past STICK_PRESS along an axis it presses that direction's D-pad button,
// brought back inside STICK_RELEASE it lets go. The gap between the two keeps a
// stick resting near the threshold from chattering; inside STICK_RELEASE (the
// dead zone) a worn stick's drift does nothing.
inline constexpr int STICK_PRESS = 16000;   // axis units of 32767, about half way
inline constexpr int STICK_RELEASE = 9000;  // axis units, about a quarter

// Which way the stick presses along each axis: -1 (left / up), 0, +1 (right / down).
struct StickState {
  int x = 0;
  int y = 0;
};

// The D-pad button events (SDL_CONTROLLERBUTTONDOWN / UP, same controller and
// time stamp) for one motion of the left stick: none, a release, a press, or a
// release and a press when it swings across at once. Other axes give none.
std::vector<SDL_Event> stick_as_dpad(const SDL_ControllerAxisEvent& motion, StickState& state);

// The instance ids of the game controllers SDL knows of, in device order (the
// order they were plugged in).
std::vector<SDL_JoystickID> connected_game_controllers();

// The instance id of the controller an SDL_CONTROLLERDEVICEADDED announces (its
// `which` is a device index); none when it is gone again or no game controller.
std::optional<SDL_JoystickID> added_game_controller(const SDL_ControllerDeviceEvent& added);

struct GameControllerCloser {
  void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};
using GameControllerPtr = std::unique_ptr<SDL_GameController, GameControllerCloser>;

// Owns SDL's game-controller subsystem for its lifetime (on top of an SDL_Init
// that is already done) and the controllers opened in it. Destroy it before
// SDL_Quit: the controllers are closed first, then the subsystem.
class GameControllers {
 public:
  GameControllers();
  ~GameControllers();
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;

  // False when SDL could not start the subsystem; the game then runs without gamepads.
  bool ok() const { return ok_; }

  // Opens a controller on SDL_CONTROLLERDEVICEADDED (once per device), closes it
  // on SDL_CONTROLLERDEVICEREMOVED. Returns the D-pad events that a left-stick
  // motion stands for (stick_as_dpad); none for every other event.
  std::vector<SDL_Event> follow(const SDL_Event& event);

  std::size_t count() const { return open_.size(); }

 private:
  bool ok_ = false;
  std::vector<GameControllerPtr> open_;
  std::map<SDL_JoystickID, StickState> sticks_;
};

}  // namespace wt
