/*
 * Paints the result and choice cards straight onto the canvas and moves their buttons to match.
 * The solo, battle and couch banners differ only in the layout and content they hand to one shared
 * painter, which works from back to front: card, title, lines, buttons. Geometry is computed anew
 * on each call from the size and UI scale, so a resize needs no stored state. The button
 * rectangles, however, are written into the caller's objects and stay there for later event
 * handling.
 */
#include "game/result_banner.h"

#include <cstddef>

#include "core/banner_layout.h"
#include "core/translation.h"
#include "render/hud.h"
#include "ui/layout.h"

namespace wt {
namespace {

constexpr Rgb LOBBY_BUTTON_FACE{235, 255, 240};
constexpr Rgb LOBBY_BUTTON_BORDER{100, 210, 140};
constexpr Rgb LOBBY_BUTTON_HOVER{218, 250, 228};
constexpr Rgb LOBBY_BUTTON_TEXT{20, 135, 60};

void place(PastelButton& button, const layout::Rect& rect) { button.rect = to_sdl(rect); }

void draw_banner(Canvas& screen, const layout::BannerLayout& l, const layout::BannerContent& content,
                 BannerFonts fonts, PastelButton& left, PastelButton& right) {
  // The layout gives the shadow as a rectangle on the screen, but the card style wants an offset,
  // so the card's origin is subtracted: a shadow at x 104 behind a card at x 100 gives 4. The
  // border takes the title's colour.
  draw_card(screen, l.card,
            {l.radius, {l.shadow.x - l.card.x, l.shadow.y - l.card.y}, layout::BANNER_CARD_SHADOW_COLOR, PANEL_BG,
             l.border, content.title.color});
  draw_text_fitted(screen, fonts.font_l, content.title.text, content.title.color, l.title_center, l.max_text_width);
  // Stops at the shorter of the two lists: with three texts and two centres the third text is left
  // out, and neither index runs past its end.
  for (std::size_t i = 0; i < content.lines.size() && i < l.line_centers.size(); ++i) {
    draw_text_fitted(screen, fonts.font_m, content.lines[i], TEXT_COLOR, l.line_centers[i], l.max_text_width);
  }
  place(left, l.left_button);
  place(right, l.right_button);
  left.draw(screen, fonts.font_m);
  right.draw(screen, fonts.font_m);
}

}  // namespace

void _draw_game_over_banner(Canvas& screen, int score, double max_h, int pieces, BannerFonts fonts,
                            PastelButton& btn_restart, PastelButton& btn_menu, double ui_scale) {
  draw_banner(screen, layout::solo_banner_layout(screen.width(), screen.height(), ui_scale),
              layout::solo_banner_content(score, max_h, pieces), fonts, btn_restart, btn_menu);
}

void _draw_multiplayer_result_banner(Canvas& screen, bool won, const std::string& opponent_name, double height,
                                     BattleMode mode, BannerFonts fonts, PastelButton& btn_rematch,
                                     PastelButton& btn_menu, double ui_scale) {
  draw_banner(screen, layout::battle_banner_layout(screen.width(), screen.height(), ui_scale),
              layout::battle_banner_content(won, mode, opponent_name, height), fonts, btn_rematch, btn_menu);
}

PastelButton battle_lobby_button() {
  // Position 0, 0 is only a placeholder; the button needs placing before it can be clicked where
  // it is seen.
  return PastelButton(0, 0, 235, 48, tr("Zurück zur Lobby"), "castle", LOBBY_BUTTON_FACE, LOBBY_BUTTON_HOVER,
                      LOBBY_BUTTON_TEXT, LOBBY_BUTTON_BORDER, 12);
}

PastelButton battle_menu_button() {
  return PastelButton(0, 0, 225, 48, tr("Hauptmenü"), "log-out", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER,
                      12);
}

void _draw_couch_result_banner(Canvas& screen, const layout::BannerContent& content, BannerFonts fonts,
                               PastelButton& btn_rematch, PastelButton& btn_menu, double ui_scale) {
  draw_banner(screen, layout::battle_banner_layout(screen.width(), screen.height(), ui_scale), content, fonts,
              btn_rematch, btn_menu);
}

void place_choice_buttons(int width, int height, double ui_scale, PastelButton& left, PastelButton& right) {
  // Must be given the same size and scale as draw_choice_card, since both derive the rectangles
  // from this one layout function.
  const layout::ChoiceCardLayout l = layout::choice_card_layout(width, height, ui_scale);
  place(left, l.left_button);
  place(right, l.right_button);
}

void draw_choice_card(Canvas& screen, ChoiceLook look, std::string_view title, std::string_view line,
                      ChoiceFonts fonts, PastelButton& left, PastelButton& right, double ui_scale) {
  const layout::ChoiceCardLayout l = layout::choice_card_layout(screen.width(), screen.height(), ui_scale);
  Rgb title_color = ACCENT_COLOR;
  if (look == ChoiceLook::Pause) {
    // The outline follows the fill so that it is not covered. This branch draws no shadow, which
    // would show through the translucent card.
    screen.fill_rounded_rect(to_sdl(l.card), l.radius, Color(PANEL_BG, layout::PAUSE_CARD_ALPHA));
    screen.outline_rounded_rect(to_sdl(l.card), l.radius, l.border, Color(ACCENT_COLOR));
  } else {
    // Here the layout's shadow is a single distance used for both axes, unlike the banner layout's
    // shadow rectangle.
    draw_card(screen, l.card, {l.radius, {l.shadow, l.shadow}, MODAL_CARD_SHADOW, PANEL_BG, l.border, PANEL_BORDER});
    title_color = DANGER_COLOR;
  }
  draw_text_fitted(screen, fonts.font_l, title, title_color, l.title_center, l.max_text_width);
  draw_text_fitted(screen, fonts.font_s, line, TEXT_MUTED, l.line_center, l.max_text_width);
  place(left, l.left_button);
  place(right, l.right_button);
  left.draw(screen, fonts.font_m);
  right.draw(screen, fonts.font_m);
}

}  // namespace wt
