// The result cards laid over an ended game: the solo game-over banner and the
// battle result banner. Both are drawn once per frame after everything else, and
// both place their two buttons, so the rectangles the next frame's clicks are
// tested against are the ones drawn last. Geometry and texts come from
// core/banner_layout.h.
#pragma once

#include <string>

#include "core/battle_mode.h"
#include "render/canvas.h"
#include "render/fonts.h"
#include "ui/widgets.h"

namespace wt {

// The fonts of a banner: font_l for the title, font_m for the lines and buttons
// (the play screens pass their scene's font_title and font_bold).
struct BannerFonts {
  const Font& font_l;
  const Font& font_m;
};

// Solo: "Block heruntergefallen!", the height reached (blocks), points and pieces;
// "Neuer Turm" on the left, "Hauptmenü" on the right. ui_scale: the UI scale.
void _draw_game_over_banner(Canvas& screen, int score, double max_h, int pieces, BannerFonts fonts,
                            PastelButton& btn_restart, PastelButton& btn_menu, double ui_scale);

// Battle: won or lost (and in a race, that the goal was reached), the opponent's
// name and the own height; back to the lobby on the left, main menu on the right.
void _draw_multiplayer_result_banner(Canvas& screen, bool won, const std::string& opponent_name, double height,
                                     BattleMode mode, BannerFonts fonts, PastelButton& btn_rematch,
                                     PastelButton& btn_menu, double ui_scale);

// The translucent pause card over a paused solo game: "Pause" and the keys that
// continue or leave. font_s draws the keys (the scene's font_small).
void draw_pause_card(Canvas& screen, const Font& font_l, const Font& font_s, double ui_scale);

}  // namespace wt
