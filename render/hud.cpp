/*
 * Draws the shared HUD pieces by asking the layout functions for rectangles, radii and fitted
 * sizes, then painting them on the canvas from back to front. Panels are cards whose style follows
 * the UI scale, and the help bar hands its line to the centred text drawing. That drawing borrows
 * a texture from the canvas, so it puts back the one setting it changes.
 */
#include "render/hud.h"

#include <algorithm>

#include "core/translation.h"
#include "render/renderer.h"

namespace wt {

// An empty rectangle draws nothing, not even its shadow. Otherwise each layer covers part of the
// one before, so the order must stay.
void draw_card(Canvas& screen, const layout::Rect& rect, const CardStyle& style) {
  if (rect.w <= 0 || rect.h <= 0) return;
  screen.fill_rounded_rect(to_sdl(rect.moved(style.shadow.x, style.shadow.y)), style.radius, style.shadow_color);
  screen.fill_rounded_rect(to_sdl(rect), style.radius, style.face);
  screen.outline_rounded_rect(to_sdl(rect), style.radius, style.outline, style.outline_color);
}

void _draw_panel(Canvas& screen, const layout::Rect& rect, double s) {
  const layout::PanelStyle p = layout::panel_style(s);
  // The braces fill CardStyle by position, so its field order matters; face and outline keep their
  // defaults.
  draw_card(screen, rect, {p.radius, p.shadow, layout::PANEL_SHADOW_COLOR});
}

void draw_bar(Canvas& screen, const layout::Rect& bar, int radius, double fraction, Rgb fill) {
  screen.fill_rounded_rect(to_sdl(bar), radius, layout::BAR_TRACK_COLOR);
  const int filled = layout::bar_fill_width(bar.w, fraction);
  if (filled > 0) screen.fill_rounded_rect({bar.x, bar.y, filled, bar.h}, radius, fill);
}

void draw_label(Canvas& screen, const Font& font, std::string_view text, Rgb color, layout::Point at,
                int max_width) {
  screen.draw_text_within(font, text, color, at.x, at.y, max_width);
}

void draw_text_fitted(Canvas& screen, const Font& font, std::string_view text, Rgb color, layout::Point center,
                      int max_width) {
  TextSize size;
  SDL_Texture* image = screen.text_texture(font, text, color, &size);
  if (image == nullptr) return;
  // A text of 300 x 20 with max_width 150 becomes 150 x 10.
  const layout::Size fit = layout::fit_to_width(size.w, size.h, max_width);
  const bool scaled = fit.w != size.w;
  if (scaled) SDL_SetTextureScaleMode(image, SDL_ScaleModeLinear);
  // An odd width leaves its extra pixel on the right: 151 wide puts 75 pixels left of the centre
  // and 76 right.
  screen.draw_image(image, ImageDraw{{center.x - layout::floor_div(fit.w, 2), center.y - layout::floor_div(fit.h, 2),
                                      fit.w, fit.h}});
  if (scaled) SDL_SetTextureScaleMode(image, SDL_ScaleModeNearest);
}

// The text is compared by content, so a caller passing the standard words also gets them
// translated.
void draw_help_bar(TowerRenderer& renderer, std::string_view text, Rgb color) {
  Canvas& screen = renderer.screen();
  const layout::HelpBarLayout l = layout::help_bar_layout(screen.width(), screen.height(), renderer.scale());
  screen.fill_rounded_rect(to_sdl(l.bar), l.radius, PANEL_BG);
  screen.outline_rounded_rect(to_sdl(l.bar), l.radius, 1, PANEL_BORDER);
  // The screens' lines are in the player's language already (made once, not per
  // frame); the game's own standard line is translated here.
  const std::string_view shown = text == layout::HELP_BAR_TEXT ? tr(layout::HELP_BAR_TEXT.data()) : text;
  draw_text_fitted(screen, renderer.font_small, shown, color, {l.bar.center_x(), l.bar.center_y()},
                   l.max_text_width);
}

}  // namespace wt
