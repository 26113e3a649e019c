// Drawing pieces both play screens share: the HUD card style, cards with an
// outline of their own (hold banners, result banners), progress bars, texts that
// shrink to fit, and the help bar along the bottom of the window.
// Rectangles come from the pure layout functions in core/*_layout.h.
#pragma once

#include <string_view>

#include "core/config.h"
#include "core/layout.h"
#include "render/canvas.h"
#include "render/fonts.h"

namespace wt {

class TowerRenderer;

inline SDL_Rect to_sdl(const layout::Rect& r) { return {r.x, r.y, r.w, r.h}; }

// A card: its shadow (the card moved by `shadow`), the face and an outline lying
// inside the card, all with corner radius `radius`. Every colour is opaque.
struct CardStyle {
  int radius = 0;
  layout::Point shadow;
  Rgb shadow_color;
  Rgb face = PANEL_BG;
  int outline = 1;  // pixels
  Rgb outline_color = PANEL_BORDER;
};

void draw_card(Canvas& screen, const layout::Rect& rect, const CardStyle& style);

// One HUD card at UI scale s: shadow (3s, 4s) in (222, 230, 242), white face,
// 1-pixel PANEL_BORDER outline, corner radius max(6, 12s).
void _draw_panel(Canvas& screen, const layout::Rect& rect, double s);

// A progress bar: the track, then the filled part from the left (drawn only when
// it is at least a pixel wide), both with the same corner radius.
void draw_bar(Canvas& screen, const layout::Rect& bar, int radius, double fraction, Rgb fill);

// Text with its top-left corner at (x, y), antialiased; wider than max_width it
// is cut and ends in "…" (ellipsize).
void draw_label(Canvas& screen, const Font& font, std::string_view text, Rgb color, layout::Point at,
                int max_width);

// Text centred on (cx, cy); wider than max_width, it is smoothly scaled to exactly
// that width with its height in proportion.
void draw_text_fitted(Canvas& screen, const Font& font, std::string_view text, Rgb color, layout::Point center,
                      int max_width);

// The controls hint along the bottom of both play screens, in the scene's small
// font: the game's own line, or the one for the player's keys.
void draw_help_bar(TowerRenderer& renderer, std::string_view text = layout::HELP_BAR_TEXT, Rgb color = TEXT_COLOR);

}  // namespace wt
