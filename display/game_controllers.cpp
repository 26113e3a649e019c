/*
 * Turns SDL controller events into a set of open controllers and left-stick motions into D-pad
 * button events. GameControllers::follow takes each event: device events change the open set,
 * while axis motions go through stick_as_dpad with the side state kept per instance id. Added
 * events carry a device index and the others an instance id, so handles are compared through
 * instance_of.
 */
#include "display/game_controllers.h"

#include <algorithm>

namespace wt {
namespace {

SDL_JoystickID instance_of(SDL_GameController* c) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
}

SDL_Event dpad_event(const SDL_ControllerAxisEvent& motion, Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.timestamp = motion.timestamp;
  e.cbutton.which = motion.which;
  e.cbutton.button = button;
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// The side the stick presses now, from where it pressed before (hysteresis).
int stick_side(int value, int before) {
  if (value >= STICK_PRESS) return +1;
  if (value <= -STICK_PRESS) return -1;
  if (value > -STICK_RELEASE && value < STICK_RELEASE) return 0;
  return before;  // between the thresholds nothing changes
}

}  // namespace

std::vector<SDL_Event> stick_as_dpad(const SDL_ControllerAxisEvent& motion, StickState& state) {
  const bool horizontal = motion.axis == SDL_CONTROLLER_AXIS_LEFTX;
  if (!horizontal && motion.axis != SDL_CONTROLLER_AXIS_LEFTY) return {};
  int& side = horizontal ? state.x : state.y;
  const int now = stick_side(motion.value, side);
  if (now == side) return {};
  const Uint8 negative = horizontal ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_UP;
  const Uint8 positive = horizontal ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
  std::vector<SDL_Event> events;
  // The release uses the old side and so must come before `side` is updated. A jump from -20000 to
  // 20000 on the X axis gives left up, then right down, so opposite directions are never held
  // together.
  if (side != 0) events.push_back(dpad_event(motion, side < 0 ? negative : positive, false));
  if (now != 0) events.push_back(dpad_event(motion, now < 0 ? negative : positive, true));
  side = now;
  return events;
}

std::vector<SDL_JoystickID> connected_game_controllers() {
  std::vector<SDL_JoystickID> ids;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id >= 0) ids.push_back(id);
  }
  return ids;
}

std::optional<SDL_JoystickID> added_game_controller(const SDL_ControllerDeviceEvent& added) {
  // The index may be stale by the time the event is read, hence the range check against the
  // current device count.
  if (added.which < 0 || added.which >= SDL_NumJoysticks() || !SDL_IsGameController(added.which)) return std::nullopt;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(added.which);
  if (id < 0) return std::nullopt;
  return id;
}

GameControllers::GameControllers() : ok_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}

GameControllers::~GameControllers() {
  // Members are destroyed only after this body ends, so the controllers are closed here, while the
  // subsystem still runs.
  open_.clear();
  if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::vector<SDL_Event> GameControllers::follow(const SDL_Event& event) {
  if (!ok_) return {};
  // The first motion of a controller creates its entry, centred on both axes.
  if (event.type == SDL_CONTROLLERAXISMOTION) return stick_as_dpad(event.caxis, sticks_[event.caxis.which]);
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // `which` is a device index here; a device can be announced twice (at start-up
    // and by a re-scan), and SDL would hand back the same controller.
    GameControllerPtr controller(SDL_GameControllerOpen(event.cdevice.which));
    if (!controller) return {};
    const SDL_JoystickID id = instance_of(controller.get());
    const bool known = std::any_of(open_.begin(), open_.end(),
                                   [id](const GameControllerPtr& c) { return instance_of(c.get()) == id; });
    // SDL counts opens per controller, so dropping a duplicate handle only takes back its own open
    // and the kept one stays usable.
    if (!known) open_.push_back(std::move(controller));
    return {};
  }
  if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    // `which` is the instance id of the device that went away.
    std::erase_if(open_, [&](const GameControllerPtr& c) { return instance_of(c.get()) == event.cdevice.which; });
    sticks_.erase(event.cdevice.which);
  }
  return {};
}

}  // namespace wt
