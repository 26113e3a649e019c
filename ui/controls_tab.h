// The settings screen's tab "Steuerung": the player's keys and gamepad buttons
// for every play action, and the two switches of the play field's look
// ("Farbenblind-Modus", "Bewegung reduzieren").
//
// A click on a slot (or Return, Space or A on it) waits for the next key or
// button of the device on show, which takes the slot unless it is a fixed key
// or another slot has it (then the slot waits on, with the reason shown);
// Escape, Back or a click elsewhere stop waiting, Delete or Backspace empty the
// slot. Every change is written at once: the keys to
// their own settings file, the look through the display manager.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "display/controls.h"
#include "render/canvas.h"
#include "ui/focus.h"
#include "ui/settings_layout.h"
#include "ui/settings_model.h"
#include "ui/widgets.h"

namespace wt {

class DisplayManager;
class MainMenu;

class ControlsTab {
 public:
  ControlsTab(MainMenu& menu, DisplayManager& display);

  void place(const SettingsLayout& l);
  void add_focusable(std::vector<FocusItem>& items);

  // While a slot waits for its key, the screen hands every event here first,
  // before the focus ring sees it: true when the event was taken.
  bool waiting() const { return waiting_.has_value(); }
  bool take_waiting(const SDL_Event& e, Feedback& feedback);
  // The tab's controls; a new feedback when one acted.
  std::optional<Feedback> handle(const SDL_Event& e);

  void draw(const SettingsLayout& l, Canvas& screen);

  const KeyBindings& bindings() const { return bindings_; }

 private:
  struct Slot {
    PlayAction action;
    std::size_t slot;
  };
  // Writes the bindings after `at` took `code` and says so.
  Feedback saved_change(const Slot& at, int code);
  Feedback save(std::string success);
  void draw_box(const SettingsLayout& l, Canvas& screen, const SDL_Rect& box);

  MainMenu& menu_;
  DisplayManager& display_;
  KeyBindings bindings_;
  InputDevice device_ = InputDevice::Keyboard;
  std::optional<Slot> waiting_;
  std::vector<PastelButton> devices_;
  PastelButton restore_;
  std::vector<PastelButton> slots_;  // row by row, BINDING_SLOTS per action
  PastelButton color_blind_, reduce_motion_;
};

}  // namespace wt
