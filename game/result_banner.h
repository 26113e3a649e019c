// The result cards laid over an ended game: the solo game-over banner and the
// battle result banner. Both are drawn once per frame after everything else, and
// both place their two buttons, so the rectangles the next frame's clicks are
// tested against are the ones drawn last. Geometry and texts come from
// core/banner_layout.h.
#pragma once

#include <string>
#include <string_view>

#include "core/banner_layout.h"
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

// The battle banner's two buttons: "Zurück zur Lobby" (left) and "Hauptmenü";
// the banner places them.
PastelButton battle_lobby_button();
PastelButton battle_menu_button();

// A battle of two on one machine: who won and both heights (core/couch_layout.h),
// on the battle's card with the same two buttons.
void _draw_couch_result_banner(Canvas& screen, const layout::BannerContent& content, BannerFonts fonts,
                               PastelButton& btn_rematch, PastelButton& btn_menu, double ui_scale);

// The fonts of a choice card: the title, the line and the buttons.
struct ChoiceFonts {
  const Font& font_l;
  const Font& font_s;
  const Font& font_m;
};

// How a choice card looks: the pause card is translucent with an accent outline;
// the question before leaving a battle is a dialog card like the menus'.
enum class ChoiceLook { Pause, Dialog };

// Puts the two buttons of a choice card where the card will draw them, so the
// events of a frame meet the buttons where they are shown.
void place_choice_buttons(int width, int height, double ui_scale, PastelButton& left, PastelButton& right);

// A choice card (core/banner_layout.h) over the game: title, line and the two
// buttons, which it also places.
void draw_choice_card(Canvas& screen, ChoiceLook look, std::string_view title, std::string_view line,
                      ChoiceFonts fonts, PastelButton& left, PastelButton& right, double ui_scale);

}  // namespace wt
