// The player's own keys for the play screens: which keyboard keys and gamepad
// buttons move, turn, drop and pause. Up to three of each per action; the menu
// keys (Tab, arrows, Return, Space, Escape; the D-pad, A, B, Back) are not part
// of this and always work in the menus, so no binding can lock anybody out.
// Escape and the gamepad's Back stay the play screens' fixed way out (pause or
// the question before leaving), F11 the fullscreen key.
//
// Settings file controls_settings.json (in DATA_DIR, else BASE_DIR for reading),
// written whole through the atomic writer, two-space indented:
//   { "keyboard": { "move_left": ["Left", "A"], ..., "pause": ["P"] },
//     "gamepad":  { "move_left": ["dpleft"], ..., "pause": ["start"] } }
// Keys by SDL's key names, buttons by SDL's game-controller button names. An
// action the file lacks keeps its default; an empty list leaves it unbound;
// unknown names, fixed keys and a key already taken by an earlier action are
// skipped; a broken file means the defaults.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wt {

enum class PlayAction { MoveLeft, MoveRight, RotateCw, RotateCcw, Drop, Pause };
inline constexpr std::size_t PLAY_ACTION_COUNT = 6;
inline constexpr std::array<PlayAction, PLAY_ACTION_COUNT> PLAY_ACTIONS{
    PlayAction::MoveLeft, PlayAction::MoveRight, PlayAction::RotateCw,
    PlayAction::RotateCcw, PlayAction::Drop, PlayAction::Pause};

enum class InputDevice { Keyboard, Gamepad };

inline constexpr std::size_t BINDING_SLOTS = 3;
// An empty slot: no key code or button is negative.
inline constexpr int NO_BINDING = -1;

struct KeyBindings {
  // Key codes (SDL_Keycode) on the keyboard, buttons (SDL_GameControllerButton) on the gamepad.
  using Slots = std::array<int, BINDING_SLOTS>;

  // ← or A, → or D, R or ↑, (none), Space, P; on the gamepad the D-pad (and the
  // left stick, which arrives as the D-pad), Y, the right shoulder and D-pad up
  // turn, X and the left shoulder turn back, A drops, Start pauses.
  static const KeyBindings& standard();

  const Slots& slots(InputDevice device, PlayAction action) const;
  Slots& slots(InputDevice device, PlayAction action);
  // The action a key or button is bound to; none when it is bound to nothing.
  std::optional<PlayAction> action_for(InputDevice device, int code) const;
  std::optional<PlayAction> action_for_key(SDL_Keycode key) const { return action_for(InputDevice::Keyboard, key); }
  std::optional<PlayAction> action_for_button(int button) const { return action_for(InputDevice::Gamepad, button); }
  // Whether the key or button is one of the action's.
  bool is(PlayAction action, InputDevice device, int code) const;

  bool operator==(const KeyBindings&) const = default;

  std::array<std::array<Slots, PLAY_ACTION_COUNT>, 2> table{};
};

// "Nach links", "Nach rechts", "Drehen", "Zurückdrehen", "Drop", "Pause".
std::string_view action_label(PlayAction action);
// A key or button as the player knows it: "←", "Leertaste", "A", "Kreuz ←",
// "LB"; "—" for an empty slot.
std::string binding_label(InputDevice device, int code);

// Keys and buttons no play action may take: Escape and F11; Back and Guide.
bool fixed_binding(InputDevice device, int code);

// Puts the key or button into one slot of an action. Refused, with the German
// message to show, for a fixed key and for one another slot already holds.
struct RebindResult {
  bool ok = false;
  std::string message;
};
RebindResult rebind(KeyBindings& bindings, InputDevice device, PlayAction action, std::size_t slot, int code);

// The play screens' help bar for these keys; with the standard ones exactly
// the game's own line.
std::string help_bar_text(const KeyBindings& bindings);

KeyBindings read_key_bindings(const std::string& primary, const std::string& alternative);
bool write_key_bindings(const std::string& path, const KeyBindings& bindings);

inline constexpr std::string_view CONTROLS_SETTINGS_NAME = "controls_settings.json";
// From DATA_DIR (BASE_DIR when DATA_DIR has none); the defaults without a file.
KeyBindings load_key_bindings();

}  // namespace wt
