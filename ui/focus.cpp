/*
 * Turns keyboard, gamepad and mouse events into focus moves, presses and events a screen already
 * handles. Each event passes through route, which first takes over a field that became active,
 * then classifies the event with focus_input and either forwards it, replaces it or swallows it.
 * Moves go through next_focus. What lasts between events is the focused widget's address and two
 * flags, ring shown and press held, so the item list can be rebuilt every frame as long as the
 * widgets stay at their addresses.
 */
#include "ui/focus.h"

#include <algorithm>
#include <limits>

#include "core/config.h"
#include "ui/layout.h"
#include "ui/widgets.h"

namespace wt {
namespace {

constexpr int FIELD_RADIUS = 8;  // the text field's corner radius, pixels

// Key repeat is not checked here, so holding Tab or an arrow keeps moving the focus.
std::optional<FocusMove> key_move(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_TAB: return (key.mod & KMOD_SHIFT) != 0 ? FocusMove::Previous : FocusMove::Next;
    case SDLK_UP: return FocusMove::Up;
    case SDLK_DOWN: return FocusMove::Down;
    case SDLK_LEFT: return FocusMove::Left;
    case SDLK_RIGHT: return FocusMove::Right;
    default: return std::nullopt;
  }
}

std::optional<FocusMove> pad_move(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return FocusMove::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return FocusMove::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return FocusMove::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return FocusMove::Right;
    default: return std::nullopt;
  }
}

// Asked for both key down and key up, so each key that can start a hold also ends one.
bool press_key(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE; }

int centre_x(const SDL_Rect& r) { return r.x + r.w / 2; }
int centre_y(const SDL_Rect& r) { return r.y + r.h / 2; }

// The gap between [a0, a1) and [b0, b1); 0 when they overlap.
int gap_between(int a0, int a1, int b0, int b1) { return std::max({0, b0 - a1, a0 - b1}); }

// Rounded down, the centre still lies inside any rectangle of positive size: x 10 with width 5
// gives 12.
SDL_Event click_event(Uint32 type, const SDL_Rect& r) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = centre_x(r);
  e.button.y = centre_y(r);
  return e;
}

SDL_Event escape_event() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_ESCAPE;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  return e;
}

}  // namespace

// The rectangle is copied, so the layout must set it before the item is built; the id and a
// field's active pointer refer to the live widget, which must outlive the item.
FocusItem focus_item(PastelButton& button) {
  return {&button, button.rect, button.radius, FocusItem::Kind::Button, nullptr};
}

FocusItem focus_item(TextInputField& field) {
  return {&field, field.rect, FIELD_RADIUS, FocusItem::Kind::Field, &field.active};
}

FocusItem hold_item(PastelButton& button) {
  return {&button, button.rect, button.radius, FocusItem::Kind::Hold, nullptr};
}

FocusInput focus_input(const SDL_Event& event, bool typing) {
  using Kind = FocusInput::Kind;
  switch (event.type) {
    case SDL_KEYDOWN: {
      if (const auto move = key_move(event.key.keysym)) return {Kind::Move, *move};
      // Alt+Return switches fullscreen; a held key presses once.
      const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      // While a field takes text the key falls through as None, and route hands it on to the field
      // unchanged.
      if (press_key(event.key.keysym.sym) && !typing && !alt && event.key.repeat == 0) return {Kind::Press};
      return {};
    }
    case SDL_KEYUP:
      // Neither typing nor Alt matters on release, so a hold cannot stay stuck because one of them
      // changed in between.
      return press_key(event.key.keysym.sym) ? FocusInput{Kind::Release} : FocusInput{};
    case SDL_CONTROLLERBUTTONDOWN: {
      const Uint8 button = event.cbutton.button;
      if (const auto move = pad_move(button)) return {Kind::Move, *move};
      if (button == SDL_CONTROLLER_BUTTON_A) return {Kind::Press};
      if (button == SDL_CONTROLLER_BUTTON_B || button == SDL_CONTROLLER_BUTTON_BACK) return {Kind::Back};
      return {};
    }
    case SDL_CONTROLLERBUTTONUP:
      return event.cbutton.button == SDL_CONTROLLER_BUTTON_A ? FocusInput{Kind::Release} : FocusInput{};
    default: return {};
  }
}

std::optional<std::size_t> next_focus(std::span<const FocusItem> items, std::optional<std::size_t> current,
                                      FocusMove move) {
  const std::size_t n = items.size();
  if (n == 0) return std::nullopt;
  // An index past the end of a shortened list counts as no focus.
  if (!current || *current >= n) return move == FocusMove::Previous ? n - 1 : 0;
  const std::size_t i = *current;
  if (move == FocusMove::Next) return (i + 1) % n;
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 3 items, 0
  // leads to 2.
  if (move == FocusMove::Previous) return (i + n - 1) % n;

  const bool vertical = move == FocusMove::Up || move == FocusMove::Down;
  const bool forward = move == FocusMove::Down || move == FocusMove::Right;
  const SDL_Rect& from = items[i].rect;
  std::optional<std::size_t> best;
  long best_score = std::numeric_limits<long>::max();
  for (std::size_t j = 0; j < n; ++j) {
    const SDL_Rect& to = items[j].rect;
    // How far `to` lies beyond `from`'s edge on that side; negative: not wholly that way.
    const int along = vertical ? (forward ? to.y - (from.y + from.h) : from.y - (to.y + to.h))
                               : (forward ? to.x - (from.x + from.w) : from.x - (to.x + to.w));
    // An item that touches the edge (along 0) qualifies; one that overlaps it does not.
    if (j == i || along < 0) continue;
    const int sideways = vertical ? gap_between(from.x, from.x + from.w, to.x, to.x + to.w)
                                  : gap_between(from.y, from.y + from.h, to.y, to.y + to.h);
    // Sideways distance counts double, so a move prefers what lies straight ahead: going down, an
    // item 20 below and in line scores 20, one 5 below but 20 to the side scores 45.
    const long score = static_cast<long>(along) + 2L * sideways;
    if (score < best_score) {
      best_score = score;
      best = j;
    }
  }
  return best ? best : current;
}

FocusRingStyle focus_ring_style(double ui_scale) {
  return {std::max(3, scaled(4, ui_scale)), std::max(3, scaled(3, ui_scale))};
}

// None when the focused widget is not in this frame's list, such as a field shown in one mode
// only; the next move then starts from the list's end or beginning.
std::optional<std::size_t> FocusRing::index_of(std::span<const FocusItem> items) const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == focused_) return i;
  }
  return std::nullopt;
}

// Moves the focus; a text field takes text exactly while it has it.
void FocusRing::focus(std::span<const FocusItem> items, std::size_t index) {
  focused_ = items[index].id;
  // Any move ends a hold, even one that finds no neighbour and stays on the same item.
  pressing_ = false;
  for (const FocusItem& item : items) {
    if (item.active != nullptr) *item.active = item.id == focused_;
  }
}

void FocusRing::show(std::span<const FocusItem> items, const void* id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id != id) continue;
    focus(items, i);
    visible_ = true;
    return;
  }
}

std::vector<SDL_Event> FocusRing::route(const SDL_Event& event, std::span<const FocusItem> items) {
  // A field the mouse clicked into (or a screen activated) carries the focus.
  for (const FocusItem& item : items) {
    // Runs before the event is classified, because typing below depends on the focused item. A
    // click into a field is therefore noticed on the next event routed.
    if (item.active != nullptr && *item.active && item.id != focused_) {
      focused_ = item.id;
      pressing_ = false;
    }
  }
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    // Only the ring is hidden; the focused widget is kept, so a later move continues from there.
    visible_ = false;
    pressing_ = false;
    return {event};
  }

  const std::optional<std::size_t> current = index_of(items);
  const FocusItem* item = current ? &items[*current] : nullptr;
  const bool typing = item != nullptr && item->active != nullptr && *item->active;
  const FocusInput input = focus_input(event, typing);
  switch (input.kind) {
    case FocusInput::Kind::None: return {event};
    case FocusInput::Kind::Back: return {escape_event()};
    case FocusInput::Kind::Release: pressing_ = false; return {event};
    case FocusInput::Kind::Move: {
      visible_ = true;
      if (const auto next = next_focus(items, current, input.move)) focus(items, *next);
      return {};
    }
    case FocusInput::Kind::Press: break;
  }
  // A press with no ring shown: the keyboard keeps its old meaning, the
  // gamepad's A shows the ring first.
  if (item == nullptr || !visible_) {
    // Passing the key on lets the screen's own Return handling act while no ring is shown.
    if (event.type != SDL_CONTROLLERBUTTONDOWN) return {event};
    visible_ = true;
    // A widget that already has the focus keeps it; this A press only reveals the ring, and the
    // next one acts.
    if (const auto first = next_focus(items, current, FocusMove::Next); first && !item) focus(items, *first);
    return {};
  }
  switch (item->kind) {
    case FocusItem::Kind::Button:
      // The key event itself is dropped, so Return on a focused button does not also trigger the
      // screen's Return handling. The clicks do not come back through route, so the ring stays
      // visible.
      return {click_event(SDL_MOUSEBUTTONDOWN, item->rect), click_event(SDL_MOUSEBUTTONUP, item->rect)};
    case FocusItem::Kind::Field: *item->active = true; return {};
    // No event goes out: the screen polls hold_down each frame until a release, a move or a mouse
    // press clears the flag.
    case FocusItem::Kind::Hold: pressing_ = true; return {};
  }
  return {};
}

void FocusRing::draw(Canvas& canvas, std::span<const FocusItem> items, double ui_scale) const {
  const std::optional<std::size_t> current = index_of(items);
  if (!visible_ || !current) return;
  const FocusItem& item = items[*current];
  const FocusRingStyle style = focus_ring_style(ui_scale);
  const SDL_Rect ring{item.rect.x - style.gap, item.rect.y - style.gap, item.rect.w + 2 * style.gap,
                      item.rect.h + 2 * style.gap};
  // Widening the radius by the gap keeps the ring's corners parallel to the widget's.
  canvas.outline_rounded_rect(ring, item.radius + style.gap, style.width, ACCENT_COLOR);
}

}  // namespace wt
