// Shared vocabulary of the play screens' layouts: rectangles in window pixels,
// the UI-scale rounding every HUD and banner uses, the card style, progress bars,
// the help bar, the colour thresholds both HUDs share and small text helpers.
// Header only, so the drawing layer can call it without linking the game library.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/translation.h"

namespace wt::layout {

struct Point {
  int x = 0, y = 0;
  constexpr bool operator==(const Point&) const = default;
};

// A rectangle in window pixels; (x, y) is its top-left corner.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr int right() const { return x + w; }
  constexpr int bottom() const { return y + h; }
  constexpr int center_x() const { return x + w / 2; }
  constexpr int center_y() const { return y + h / 2; }
  constexpr Rect moved(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
  constexpr bool operator==(const Rect&) const = default;
};

struct Size {
  int w = 0, h = 0;
  constexpr bool operator==(const Size&) const = default;
};

// A text with the colour it is drawn in.
struct ColoredText {
  std::string text;
  Rgb color;
  bool operator==(const ColoredText&) const = default;
};

// A design length at UI scale s: the integer part of length x s (cut towards zero).
inline int scaled(double length, double s) { return static_cast<int>(length * s); }

// Whole-number division rounded down, also for negative numerators (a window
// narrower than a card centres it with a negative x).
constexpr int floor_div(int a, int b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// `value` with `decimals` digits after the point, as the HUDs and banners print
// numbers ("5.3", "-1.5", "15").
inline std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// The first `count` characters (code points) of a UTF-8 text, so a cut never
// splits an umlaut.
inline std::string utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    const bool lead = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (lead && seen++ == count) break;
  }
  return std::string(text.substr(0, i));
}

// Size of a rendered text of w x h pixels that must not be wider than max_width:
// a wider one is scaled to exactly max_width with its height in proportion (cut
// towards zero).
inline Size fit_to_width(int w, int h, int max_width) {
  if (w <= max_width) return {w, h};
  const int target = std::max(0, max_width);
  return {target, static_cast<int>(static_cast<double>(h) * target / w)};
}

// Width left for a text that starts at `at` and must end `pad` pixels inside the
// card's right edge; a wider text is cut and ends in "…" when drawn.
inline int text_room(const Rect& card, Point at, int pad) { return std::max(0, card.right() - pad - at.x); }

// Padding between a HUD text and the right edge of its card.
inline int text_pad(double s) { return std::max(4, scaled(10, s)); }

// ---- Cards and bars -----------------------------------------------------------

inline constexpr Rgb PANEL_SHADOW_COLOR{222, 230, 242};
inline constexpr Rgb BANNER_SHADOW_COLOR{210, 222, 238};  // both hold banners
inline constexpr Rgb BAR_TRACK_COLOR{230, 235, 245};

// The HUD card style: a shadow moved by `shadow`, the card, a 1-pixel outline,
// all with corner radius `radius`.
struct PanelStyle {
  int radius = 0;
  Point shadow;
};

inline PanelStyle panel_style(double s) {
  return {std::max(6, scaled(12, s)), {scaled(3, s), scaled(4, s)}};
}

// Fraction of a bar: value / max(0.1, maximum), clamped to 0..1, so a maximum of 0
// or a negative value never divides by zero or overflows the bar.
inline double bar_fraction(double value, double maximum) {
  const double f = value / std::max(0.1, maximum);
  if (!(f > 0.0)) return 0.0;  // also NaN
  return std::min(1.0, f);
}

// Width of the filled part of a bar `width` pixels wide; drawn only when above 0.
inline int bar_fill_width(int width, double fraction) {
  return static_cast<int>(width * std::clamp(fraction, 0.0, 1.0));
}

// ---- Colours and texts both HUDs share -----------------------------------------

// Colour of a tower's height line by its wobble factor.
inline Rgb height_color(double wobble) {
  if (wobble < 20.0) return SUCCESS_COLOR;
  if (wobble < 50.0) return WARNING_COLOR;
  return DANGER_COLOR;
}

// The auto-drop countdown: "Auto-Drop: {t}s", t never below 0, coloured by the
// seconds left.
inline ColoredText drop_timer_text(double seconds_left) {
  const double t = std::max(0.0, seconds_left);
  const Rgb color = t < 3.0 ? DANGER_COLOR : t < 5.0 ? WARNING_COLOR : TEXT_COLOR;
  return {trf("Auto-Drop: {seconds}s", {fixed(t, 1)}), color};
}

// The countdown bar's colour by the fraction of the drop time left.
inline Rgb drop_timer_bar_color(double fraction) {
  if (fraction < 0.25) return DANGER_COLOR;
  if (fraction < 0.5) return WARNING_COLOR;
  return ACCENT_COLOR;
}

// ---- Help bar -------------------------------------------------------------------

inline constexpr std::string_view HELP_BAR_TEXT =
    tr_noop("[MAUS/PFEILE] Bewegen  |  [RECHTSKLICK/RAD/R] Drehen  |  [LEER/KLICK] Drop");

// The help bar along the bottom of both play screens.
struct HelpBarLayout {
  Rect bar;
  int radius = 0;
  int max_text_width = 0;  // a wider text is scaled down to exactly this width
};

inline HelpBarLayout help_bar_layout(int width, int height, double s) {
  const int w = std::min(scaled(740, s), width - 20);
  const int h = std::max(28, scaled(38, s));
  const int gap = std::max(6, scaled(10, s));
  return {{floor_div(width - w, 2), height - gap - h, w, h}, std::max(6, scaled(10, s)), w - 20};
}

}  // namespace wt::layout
