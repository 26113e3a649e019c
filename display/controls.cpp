/*
 * Turns key and button codes into player actions and back, and carries that table between the
 * settings file, the rebinding step and the texts shown on screen. Loading starts from the
 * standard table, lays the file's lists over it device by device and returns a fresh table; saving
 * writes the table out under SDL's names. Reading and rebinding both keep the rule that a code
 * sits in at most one slot per device, which action_for relies on for a clear answer. Labels are
 * for display only and are never parsed back.
 */
#include "display/controls.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/config.h"
#include "core/json_file.h"
#include "core/translation.h"
#include "core/utf8.h"

namespace wt {
namespace {

constexpr std::size_t DEVICE_COUNT = 2;
// Indexed by the value of InputDevice, so the order here must follow the enum. These strings are
// also the file's keys: changing one makes existing files lose that device's section.
constexpr std::array<const char*, DEVICE_COUNT> DEVICE_KEYS{"keyboard", "gamepad"};
// Same rule as for the devices, with PlayAction: the third name belongs to the enum's third value,
// RotateCw.
constexpr std::array<const char*, PLAY_ACTION_COUNT> ACTION_KEYS{"move_left", "move_right", "rotate_cw",
                                                                 "rotate_ccw", "drop", "pause"};
constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;

std::size_t index(InputDevice d) { return static_cast<std::size_t>(d); }
std::size_t index(PlayAction a) { return static_cast<std::size_t>(a); }

KeyBindings make_standard() {
  KeyBindings b;
  // A fresh table holds zeros, and 0 is a real code, SDL's gamepad button A. Without this fill
  // each unused gamepad slot would count as bound to A.
  for (auto& device : b.table) {
    for (auto& slots : device) slots.fill(NO_BINDING);
  }
  // Copies without a length check, so a list may have at most BINDING_SLOTS codes. Shorter lists
  // leave the remaining slots at NO_BINDING, and an action without a line below stays unbound, as
  // RotateCcw does on the keyboard.
  const auto set = [&b](InputDevice d, PlayAction a, std::initializer_list<int> codes) {
    std::copy(codes.begin(), codes.end(), b.slots(d, a).begin());
  };
  using enum PlayAction;
  constexpr InputDevice K = InputDevice::Keyboard, P = InputDevice::Gamepad;
  set(K, MoveLeft, {SDLK_LEFT, SDLK_a});
  set(K, MoveRight, {SDLK_RIGHT, SDLK_d});
  set(K, RotateCw, {SDLK_r, SDLK_UP});
  set(K, Drop, {SDLK_SPACE});
  set(K, Pause, {SDLK_p});
  set(P, MoveLeft, {SDL_CONTROLLER_BUTTON_DPAD_LEFT});
  set(P, MoveRight, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT});
  set(P, RotateCw, {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP});
  set(P, RotateCcw, {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_LEFTSHOULDER});
  set(P, Drop, {SDL_CONTROLLER_BUTTON_A});
  set(P, Pause, {SDL_CONTROLLER_BUTTON_START});
  return b;
}

std::string key_label(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT: return "←";
    case SDLK_RIGHT: return "→";
    case SDLK_UP: return "↑";
    case SDLK_DOWN: return "↓";
    case SDLK_SPACE: return tr("Leertaste");
    case SDLK_RETURN: return tr("Eingabe");
    case SDLK_KP_ENTER: return tr("Enter (Ziffernblock)");
    case SDLK_BACKSPACE: return tr("Rücktaste");
    case SDLK_DELETE: return tr("Entf");
    case SDLK_INSERT: return tr("Einfg");
    case SDLK_HOME: return tr("Pos1");
    case SDLK_END: return tr("Ende");
    case SDLK_PAGEUP: return tr("Bild ↑");
    case SDLK_PAGEDOWN: return tr("Bild ↓");
    case SDLK_LSHIFT: return tr("Umschalt links");
    case SDLK_RSHIFT: return tr("Umschalt rechts");
    case SDLK_LCTRL: return tr("Strg links");
    case SDLK_RCTRL: return tr("Strg rechts");
    case SDLK_LALT: return "Alt";
    case SDLK_RALT: return tr("Alt Gr");
    default: break;
  }
  // SDL gives an empty string for a key it has no name for; the number is then shown so that the
  // label is never blank.
  const char* name = SDL_GetKeyName(key);
  if (name != nullptr && *name != '\0') return name;
  return trf("Taste {number}", {std::to_string(key)});
}

std::string button_label(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "A";
    case SDL_CONTROLLER_BUTTON_B: return "B";
    case SDL_CONTROLLER_BUTTON_X: return "X";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_START: return "Start";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LB";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RB";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "L3";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "R3";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return tr("Kreuz ←");
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return tr("Kreuz →");
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return tr("Kreuz ↑");
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return tr("Kreuz ↓");
    default: break;
  }
  const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
  return name != nullptr ? name : trf("Knopf {number}", {std::to_string(button)});
}

// How the help bar names a key: in capitals, Space as "LEER".
std::string short_label(int key) { return key == SDLK_SPACE ? tr("LEER") : utf8::to_upper(key_label(key)); }

int first(const KeyBindings& b, PlayAction a) { return b.slots(InputDevice::Keyboard, a)[0]; }

// A name from the file as a code; nullopt for an unknown one.
std::optional<int> code_of(InputDevice device, const std::string& name) {
  // Both SDL lookups report an unknown name with a special value of their own; here they become
  // the same nullopt, so the caller needs one check for both devices.
  if (device == InputDevice::Keyboard) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    return key != SDLK_UNKNOWN ? std::optional<int>(key) : std::nullopt;
  }
  const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
  return button != SDL_CONTROLLER_BUTTON_INVALID ? std::optional<int>(button) : std::nullopt;
}

// The reverse of code_of. It uses SDL's names and not the translated labels, so a file stays
// readable after a change of language.
std::string name_of(InputDevice device, int code) {
  const char* name = device == InputDevice::Keyboard
                         ? SDL_GetKeyName(code)
                         : SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code));
  return name != nullptr ? name : "";
}

// The action's list in the file; null when the file has none.
const nlohmann::json* listed(const nlohmann::json& obj, PlayAction action) {
  // An entry that is not a list counts as missing, so the action keeps its defaults, while an
  // empty list is returned and leaves it unbound. The pointer leads into obj and is valid only as
  // long as obj is.
  auto it = obj.find(ACTION_KEYS[index(action)]);
  return it != obj.end() && it->is_array() ? &*it : nullptr;
}

// Expects the device's slots to be emptied beforehand: action_for searches the whole table, so
// leftover defaults would block the file's own keys. Actions are taken in PLAY_ACTIONS order, not
// file order, which decides who gets a key named twice.
void read_device(const nlohmann::json& obj, InputDevice device, KeyBindings& b) {
  for (const PlayAction action : PLAY_ACTIONS) {
    const nlohmann::json* list = listed(obj, action);
    if (list == nullptr) continue;
    KeyBindings::Slots& slots = b.slots(device, action);
    slots.fill(NO_BINDING);
    // Counts accepted codes only, so skipped entries leave no gap: ["A", "A", "Escape", "Left"]
    // fills slot 0 with A and slot 1 with Left.
    std::size_t used = 0;
    for (const nlohmann::json& entry : *list) {
      if (used == BINDING_SLOTS) break;
      if (!entry.is_string()) continue;
      const std::optional<int> code = code_of(device, entry.get<std::string>());
      if (!code || fixed_binding(device, *code) || b.action_for(device, *code)) continue;
      slots[used++] = *code;
    }
  }
}

}  // namespace

const KeyBindings& KeyBindings::standard() {
  // Built on first use and shared from then on; callers that want to change it take a copy.
  static const KeyBindings b = make_standard();
  return b;
}

const KeyBindings::Slots& KeyBindings::slots(InputDevice device, PlayAction action) const {
  return table[index(device)][index(action)];
}

KeyBindings::Slots& KeyBindings::slots(InputDevice device, PlayAction action) {
  return table[index(device)][index(action)];
}

std::optional<PlayAction> KeyBindings::action_for(InputDevice device, int code) const {
  if (code == NO_BINDING) return std::nullopt;
  for (const PlayAction action : PLAY_ACTIONS) {
    if (is(action, device, code)) return action;
  }
  return std::nullopt;
}

bool KeyBindings::is(PlayAction action, InputDevice device, int code) const {
  const Slots& s = slots(device, action);
  // Empty slots hold NO_BINDING themselves, so without the first test an asked-for -1 would match
  // any action with a free slot.
  return code != NO_BINDING && std::find(s.begin(), s.end(), code) != s.end();
}

std::string_view action_label(PlayAction action) {
  constexpr std::array<const char*, PLAY_ACTION_COUNT> labels{tr_noop("Nach links"), tr_noop("Nach rechts"),
                                                              tr_noop("Drehen"),     tr_noop("Zurückdrehen"),
                                                              tr_noop("Drop"),       tr_noop("Pause")};
  // The table keeps the untranslated texts and looks them up on each call, so a label follows the
  // language in force at that moment.
  return tr(labels[index(action)]);
}

std::string binding_label(InputDevice device, int code) {
  if (code == NO_BINDING) return "—";
  return device == InputDevice::Keyboard ? key_label(code) : button_label(code);
}

bool fixed_binding(InputDevice device, int code) {
  if (device == InputDevice::Keyboard) return code == SDLK_ESCAPE || code == SDLK_F11;
  return code == SDL_CONTROLLER_BUTTON_BACK || code == SDL_CONTROLLER_BUTTON_GUIDE;
}

// A refusal leaves the bindings untouched. A slot number out of range is refused with an empty
// message, so callers can't count on a text whenever ok is false.
RebindResult rebind(KeyBindings& bindings, InputDevice device, PlayAction action, std::size_t slot, int code) {
  if (slot >= BINDING_SLOTS) return {false, ""};
  KeyBindings::Slots& slots = bindings.slots(device, action);
  // Setting a slot to the code it already holds must succeed here, since action_for below would
  // find that very slot and refuse it. Clearing also ends here and moves nothing up, so slot 0 can
  // be empty while slot 1 is bound.
  if (code == NO_BINDING || slots[slot] == code) {
    slots[slot] = code;
    return {true, ""};
  }
  if (fixed_binding(device, code)) {
    return {false, device == InputDevice::Keyboard ? tr("Esc und F11 bleiben fest belegt!")
                                                   : tr("Back bleibt fest belegt!")};
  }
  // The action's own other slots count as taken too: with the standard keys, A for slot 2 of
  // MoveLeft is refused because slot 1 has it.
  if (const std::optional<PlayAction> taken = bindings.action_for(device, code)) {
    return {false,
            trf("'{key}' ist schon für '{action}' belegt!", {binding_label(device, code), action_label(*taken)})};
  }
  slots[slot] = code;
  return {true, ""};
}

// Only slot 0 of each keyboard action is named; an action whose first slot is empty shows just its
// mouse part, even if a later slot is bound. The standard keys give, in the German wording,
// MAUS/PFEILE, RECHTSKLICK/RAD/R and LEER/KLICK.
std::string help_bar_text(const KeyBindings& b) {
  using enum PlayAction;
  const int left = first(b, MoveLeft), right = first(b, MoveRight);
  std::string move = tr("MAUS");
  // The short word for the arrows needs both of them in their usual roles; A and D instead give
  // MAUS/A/D.
  if (left == SDLK_LEFT && right == SDLK_RIGHT) {
    move += tr("/PFEILE");
  } else {
    for (const int key : {left, right}) {
      if (key != NO_BINDING) move += "/" + short_label(key);
    }
  }
  std::string turn = tr("RECHTSKLICK/RAD");
  if (first(b, RotateCw) != NO_BINDING) turn += "/" + short_label(first(b, RotateCw));
  const std::string click = tr("KLICK");
  const std::string drop = first(b, Drop) != NO_BINDING ? short_label(first(b, Drop)) + "/" + click : click;
  return trf("[{move}] Bewegen  |  [{turn}] Drehen  |  [{drop}] Drop", {move, turn, drop});
}

KeyBindings read_key_bindings(const std::string& primary, const std::string& alternative) {
  KeyBindings b = KeyBindings::standard();
  std::error_code ec;
  std::string path = primary;
  // The alternative counts only when the primary does not exist. A primary that exists but can't
  // be read as a JSON object leads to the defaults, not to the alternative. With ec passed, a
  // failing file check reads as "not there" instead of throwing.
  if (!std::filesystem::exists(primary, ec)) {
    if (alternative.empty() || !std::filesystem::exists(alternative, ec)) return b;
    path = alternative;
  }
  const std::optional<nlohmann::json> obj = read_json_object(path, MAX_FILE_BYTES);
  if (!obj) return b;
  // An action the file names is read whole; one it lacks keeps its default
  // keys, unless the file gave one of them to another action.
  KeyBindings from_file = b;
  // A device without an object of its own in the file is skipped before its slots are emptied, so
  // it keeps the standard bindings copied above.
  for (const InputDevice device : {InputDevice::Keyboard, InputDevice::Gamepad}) {
    auto it = obj->find(DEVICE_KEYS[index(device)]);
    if (it == obj->end() || !it->is_object()) continue;
    for (auto& slots : from_file.table[index(device)]) slots.fill(NO_BINDING);
    read_device(*it, device, from_file);
    // Runs after read_device so that all keys the file names are placed before defaults fill in.
    // If the file lists only "drop": ["R"], RotateCw lacks R, and its other default, Up, moves to
    // slot 0.
    for (const PlayAction action : PLAY_ACTIONS) {
      if (listed(*it, action) != nullptr) continue;
      std::size_t used = 0;
      for (const int code : b.slots(device, action)) {
        if (code != NO_BINDING && !from_file.action_for(device, code)) from_file.slots(device, action)[used++] = code;
      }
    }
  }
  return from_file;
}

// Every action is written, unbound ones as an empty list; leaving them out would bring their
// default keys back on the next load.
bool write_key_bindings(const std::string& path, const KeyBindings& bindings) {
  nlohmann::ordered_json obj;
  for (const InputDevice device : {InputDevice::Keyboard, InputDevice::Gamepad}) {
    nlohmann::ordered_json actions = nlohmann::ordered_json::object();
    for (const PlayAction action : PLAY_ACTIONS) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const int code : bindings.slots(device, action)) {
        // Empty slots are dropped, so a key held in slot 1 behind an empty slot 0 comes back in
        // slot 0 after loading.
        if (code != NO_BINDING) list.push_back(name_of(device, code));
      }
      actions[ACTION_KEYS[index(action)]] = std::move(list);
    }
    obj[DEVICE_KEYS[index(device)]] = std::move(actions);
  }
  return write_json_file(path, obj, 2);
}

KeyBindings load_key_bindings() {
  namespace fs = std::filesystem;
  return read_key_bindings((fs::path(DATA_DIR()) / CONTROLS_SETTINGS_NAME).string(),
                           (fs::path(BASE_DIR()) / CONTROLS_SETTINGS_NAME).string());
}

}  // namespace wt
