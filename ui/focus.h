// Keyboard and gamepad focus for the widgets of a menu screen or dialog, one
// rule for all of them. A screen lists its focusable widgets each frame in
// screen order (focus_item) and runs every event through its FocusRing, which
// hands back what the screen's own handling should see:
//
//   Tab / Shift+Tab                 next / previous widget in screen order (wraps)
//   arrow keys, D-pad (and stick)   the nearest widget in that direction
//   Return, Space, gamepad A        press the focused button: a left click at its
//                                   centre, so the screen's click handling acts;
//                                   on a text field A (or Return on one that is
//                                   not taking text) gives it the typing focus
//   gamepad B or Back               Escape, which goes back where Escape does
//
// The first move shows the ring (on the first widget when none has the focus);
// a mouse press hides it again, so the mouse works as before. A text field has
// the typing focus exactly while it has the ring's focus; a click into a field
// takes the ring's focus along. While a field takes text, Return and Space are
// the field's (Space types a blank, Return ends the typing as before).
//
// The ring is drawn around the focused widget, outside it, so nothing a layout
// places moves.
#pragma once

#include <SDL.h>

#include <optional>
#include <span>
#include <vector>

#include "render/canvas.h"

namespace wt {

class PastelButton;
class TextInputField;

struct FocusItem {
  enum class Kind {
    Button,  // pressed by a click at its centre
    Field,   // takes text while focused (`active` is its typing flag)
    Hold,    // held while the press key or button is down (hold_down)
  };
  const void* id = nullptr;  // the widget
  SDL_Rect rect{};
  int radius = 0;  // corner radius of the widget, pixels
  Kind kind = Kind::Button;
  bool* active = nullptr;  // Field only
};

FocusItem focus_item(PastelButton& button);
FocusItem focus_item(TextInputField& field);
FocusItem hold_item(PastelButton& button);

enum class FocusMove { Next, Previous, Up, Down, Left, Right };

// What one event asks of the focus. typing: the focused widget is a text field
// that takes text now.
struct FocusInput {
  enum class Kind { None, Move, Press, Release, Back };
  Kind kind = Kind::None;
  FocusMove move = FocusMove::Next;
};
FocusInput focus_input(const SDL_Event& event, bool typing);

// The item a move leads to from `current` (none: nothing focused yet, which
// leads to the first item, or the last for Previous). Next and Previous go in
// list order and wrap; a direction picks, among the items that lie wholly beyond
// the focused one's edge on that side, the nearest, where the gap along the move
// and twice the gap sideways (between the two items' extents across the move)
// add up; ties go to the earlier item. Nothing that way: it stays.
std::optional<std::size_t> next_focus(std::span<const FocusItem> items, std::optional<std::size_t> current,
                                      FocusMove move);

// The ring itself: the border width and the gap between widget and ring.
struct FocusRingStyle {
  int gap = 0, width = 0;
};
FocusRingStyle focus_ring_style(double ui_scale);

class FocusRing {
 public:
  // The events the screen should handle for `event` (none when it only moved the
  // focus). `items` are this frame's widgets in screen order.
  std::vector<SDL_Event> route(const SDL_Event& event, std::span<const FocusItem> items);

  // Shows the ring on the widget `id` of `items` at once, so the press keys act
  // on it before any move (a screen's default choice); nothing when it is not there.
  void show(std::span<const FocusItem> items, const void* id);

  // The ring around the focused widget, when shown.
  void draw(Canvas& canvas, std::span<const FocusItem> items, double ui_scale) const;

  // Whether the press key or button is held down on this Hold item.
  bool hold_down(const void* id) const { return visible_ && pressing_ && focused_ == id; }

  const void* focused() const { return focused_; }
  bool visible() const { return visible_; }

 private:
  std::optional<std::size_t> index_of(std::span<const FocusItem> items) const;
  void focus(std::span<const FocusItem> items, std::size_t index);

  const void* focused_ = nullptr;
  bool visible_ = false;
  bool pressing_ = false;
};

}  // namespace wt
