/*
 * Keeps the player's key bindings and two look switches as state and shows them as buttons. Place
 * copies the layout and the current state into the buttons, so the handlers change only the state
 * and the next place makes it visible. A click on a slot, seen by handle, sets waiting_; from then
 * on take_waiting must get the events first, until a key is taken or the wait is called off.
 * Changes to the bindings are written through save, the switches through the display manager.
 */
#include "ui/controls_tab.h"

#include <algorithm>

#include "core/translation.h"
#include "display/display_manager.h"
#include "render/icons.h"
#include "ui/layout.h"
#include "ui/menu.h"

namespace wt {
namespace {

// As on the other tabs: the boxes and the highlight of the current choice.
constexpr Rgb KEYS_BOX_FILL{246, 250, 255};
constexpr Rgb KEYS_CHOSEN_FILL{230, 242, 255};

// The 10 by 10 rectangle is only a placeholder: place must run before the button is drawn or gets
// events.
PastelButton tab_button(std::string caption, std::string icon = {}) {
  PastelButton b(0, 0, 10, 10, std::move(caption), std::move(icon));
  b.radius = 8;
  return b;
}

void show_chosen(PastelButton& b, bool on) {
  b.bg_color = on ? KEYS_CHOSEN_FILL : PANEL_BG;
  b.border_color = on ? ACCENT_COLOR : PANEL_BORDER;
}

std::string_view switch_text(bool on) { return on ? tr("An") : tr("Aus"); }

// These two keys empty a waiting slot, so take_waiting never offers them as bindings themselves.
bool is_clear_key(SDL_Keycode key) { return key == SDLK_DELETE || key == SDLK_BACKSPACE; }

}  // namespace

ControlsTab::ControlsTab(MainMenu& menu, DisplayManager& display)
    : menu_(menu),
      display_(display),
      bindings_(read_key_bindings(menu.controls_file(), menu.controls_fallback_file())),
      restore_(tab_button(tr("Standard wiederherstellen"))),
      color_blind_(tab_button("")),
      reduce_motion_(tab_button("")) {
  // The order must follow the values of InputDevice, because place and handle convert between
  // button index and device by a plain cast.
  devices_ = {tab_button(tr("Tastatur")), tab_button(tr("Gamepad"))};
  // Sized once and never again: the focus ring recognises a widget by its address from frame to
  // frame, so growing this vector later could lose the focus.
  slots_.resize(PLAY_ACTION_COUNT * BINDING_SLOTS, tab_button(""));
}

void ControlsTab::place(const SettingsLayout& l) {
  const ControlsTabLayout& t = l.controls;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    devices_[i].rect = t.devices[i];
    show_chosen(devices_[i], static_cast<std::size_t>(device_) == i);
  }
  // Only the slots of the device on show get captions; the other device's bindings stay untouched
  // in bindings_.
  restore_.rect = t.restore;
  for (std::size_t row = 0; row < PLAY_ACTION_COUNT; ++row) {
    const KeyBindings::Slots& codes = bindings_.slots(device_, PLAY_ACTIONS[row]);
    for (std::size_t slot = 0; slot < BINDING_SLOTS; ++slot) {
      PastelButton& b = slots_[row * BINDING_SLOTS + slot];
      // True for at most one button, the slot that waits; it shows the prompt in place of its
      // binding and is highlighted.
      const bool here = waiting_ && waiting_->action == PLAY_ACTIONS[row] && waiting_->slot == slot;
      b.rect = t.slots[row][slot];
      b.text = here ? (device_ == InputDevice::Keyboard ? tr("Taste drücken…") : tr("Knopf drücken…"))
                    : binding_label(device_, codes[slot]);
      show_chosen(b, here);
    }
  }
  color_blind_.rect = t.color_blind;
  color_blind_.text = switch_text(display_.color_blind_mode);
  show_chosen(color_blind_, display_.color_blind_mode);
  reduce_motion_.rect = t.reduce_motion;
  reduce_motion_.text = switch_text(display_.reduce_motion);
  show_chosen(reduce_motion_, display_.reduce_motion);
}

// The order here is the Tab order, so it has to follow the screen from top to bottom; a new widget
// belongs at its visible place in the list.
void ControlsTab::add_focusable(std::vector<FocusItem>& items) {
  for (PastelButton& b : devices_) items.push_back(focus_item(b));
  items.push_back(focus_item(restore_));
  for (PastelButton& b : slots_) items.push_back(focus_item(b));
  items.push_back(focus_item(color_blind_));
  items.push_back(focus_item(reduce_motion_));
}

bool ControlsTab::take_waiting(const SDL_Event& e, Feedback& feedback) {
  if (!waiting_) return false;
  // A copy, because stop empties waiting_ while the slot is still needed for the rebinding and its
  // message.
  const Slot at = *waiting_;
  // Ends the wait and takes the event. Without a result, as after Escape, a default Feedback
  // replaces the prompt that handle had put up.
  const auto stop = [&](std::optional<Feedback> result) {
    waiting_.reset();
    feedback = result.value_or(Feedback{});
    return true;
  };
  // A refused key keeps the slot waiting for another, with the reason shown.
  const auto offer = [&](int code) {
    const RebindResult r = rebind(bindings_, device_, at.action, at.slot, code);
    if (!r.ok) {
      feedback = {r.message, DANGER_COLOR};
      return true;
    }
    // The argument is evaluated first, so the bindings are written and the message is built before
    // the wait ends.
    return stop(saved_change(at, code));
  };
  switch (e.type) {
    case SDL_KEYDOWN:
      // A Return still held from starting the wait sends repeats, which would otherwise be offered
      // as the new key at once.
      if (e.key.repeat != 0) return true;
      if (e.key.keysym.sym == SDLK_ESCAPE) return stop(std::nullopt);
      // Tested before the device, so Delete and Backspace on the keyboard can empty a gamepad slot
      // too.
      if (is_clear_key(e.key.keysym.sym)) return offer(NO_BINDING);
      if (device_ != InputDevice::Keyboard) return true;
      return offer(e.key.keysym.sym);
    case SDL_CONTROLLERBUTTONDOWN:
      // Back calls off the wait for either device, and so it never reaches rebind as a button to
      // bind.
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) return stop(std::nullopt);
      if (device_ != InputDevice::Gamepad) return true;
      return offer(e.cbutton.button);
    case SDL_MOUSEBUTTONDOWN:
      // The press is used up here: a click on another slot only ends this wait, and it takes a
      // second click to start the next.
      return stop(std::nullopt);
    case SDL_KEYUP:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_MOUSEBUTTONUP:
    case SDL_TEXTINPUT:
      return true;  // the ends of the press that started waiting, or of the key taken
    default:
      return false;  // window events, motion, quitting: the screen's
  }
}

Feedback ControlsTab::saved_change(const Slot& at, int code) {
  // An emptied slot has no key to name, so it gets a message of its own.
  if (code == NO_BINDING) return save(trf("{action}: nichts gesetzt!", {action_label(at.action)}));
  return save(trf("{action}: '{key}' gesetzt!", {action_label(at.action), binding_label(device_, code)}));
}

// Writes the whole of bindings_, which the caller has already changed. If writing fails the change
// still applies in memory, and the error replaces the success text.
Feedback ControlsTab::save(std::string success) {
  if (!write_key_bindings(menu_.controls_file(), bindings_)) {
    return {tr("Die Steuerung konnte nicht gespeichert werden!"), DANGER_COLOR};
  }
  return {std::move(success), SUCCESS_COLOR};
}

// The first button that acts ends the search. An empty result means either that nothing acted or
// that only the device on show changed.
std::optional<Feedback> ControlsTab::handle(const SDL_Event& e) {
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i].handle_event(e)) {
      device_ = static_cast<InputDevice>(i);
      return std::nullopt;
    }
  }
  if (restore_.handle_event(e)) {
    // Replaces the bindings of both devices, not just those on show.
    bindings_ = KeyBindings::standard();
    return save(tr("Standardsteuerung wiederhergestellt!"));
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].handle_event(e)) {
      // Reverses the row by row index from place: with two slots per action, button 7 would be row
      // 3, slot 1.
      waiting_ = Slot{PLAY_ACTIONS[i / BINDING_SLOTS], i % BINDING_SLOTS};
      return Feedback{device_ == InputDevice::Keyboard ? tr("Neue Taste drücken (Esc: abbrechen, Entf: leeren)")
                                                        : tr("Neuen Knopf drücken (Back: abbrechen)"),
                      TEXT_MUTED};
    }
  }
  if (color_blind_.handle_event(e)) {
    display_.color_blind_mode = !display_.color_blind_mode;
    display_.save_settings();
    return Feedback{display_.color_blind_mode ? tr("Farbenblind-Modus aktiviert!")
                                              : tr("Farbenblind-Modus deaktiviert!")};
  }
  if (reduce_motion_.handle_event(e)) {
    display_.reduce_motion = !display_.reduce_motion;
    display_.save_settings();
    return Feedback{display_.reduce_motion ? tr("Bewegung reduziert!") : tr("Bewegung wieder normal!")};
  }
  return std::nullopt;
}

void ControlsTab::draw_box(const SettingsLayout& l, Canvas& screen, const SDL_Rect& box) {
  screen.fill_rounded_rect(box, l.box_radius, KEYS_BOX_FILL);
  screen.outline_rounded_rect(box, l.box_radius, 1, PANEL_BORDER);
}

void ControlsTab::draw(const SettingsLayout& l, Canvas& screen) {
  const ControlsTabLayout& t = l.controls;
  draw_box(l, screen, t.keys_box);
  for (PastelButton& b : devices_) b.draw(screen, menu_.font_small);
  restore_.draw(screen, menu_.font_small);
  const int label_x = l.in_box(t.keys_box, 20, 0).x;
  for (std::size_t row = 0; row < PLAY_ACTION_COUNT; ++row) {
    const std::string label(action_label(PLAY_ACTIONS[row]));
    const TextSize size = menu_.font_small.measure(label);
    // The label may reach to a small gap before the first slot: from x 40 to a slot at 200 with a
    // gap of 8, that leaves 152 pixels.
    screen.draw_text_within(menu_.font_small, label, TEXT_COLOR, label_x, t.row_center_y[row] - size.h / 2,
                            t.slots[row][0].x - scaled(8, l.c) - label_x);
  }
  for (PastelButton& b : slots_) b.draw(screen, menu_.font_small);

  const SDL_Rect& v = t.look_box;
  draw_box(l, screen, v);
  const struct {
    const char* icon;
    const char* title;
    const PastelButton& toggle;
  } rows[] = {{"eye", tr("Farbenblind-Modus"), color_blind_}, {"zap", tr("Bewegung reduzieren"), reduce_motion_}};
  for (const auto& row : rows) {
    // Centres the icon on its switch: a switch at y 100, 30 high, puts a 20 pixel icon at 105.
    const int icon_top = row.toggle.rect.y + (row.toggle.rect.h - l.box_icon) / 2;
    LucideIcons::draw(screen, row.icon, {l.in_box(v, 16, 0).x, icon_top, l.box_icon, l.box_icon}, ACCENT_COLOR);
    const TextSize size = menu_.font_btn.measure(row.title);
    const int x = l.in_box(v, 48, 0).x;
    screen.draw_text_within(menu_.font_btn, row.title, TEXT_COLOR, x, row.toggle.rect.y + (row.toggle.rect.h - size.h) / 2,
                            row.toggle.rect.x - scaled(8, l.c) - x);
  }
  color_blind_.draw(screen, menu_.font_small);
  reduce_motion_.draw(screen, menu_.font_small);
}

}  // namespace wt
