// The result card laid over an ended battle: title, the line with the opponent
// and the own height, and the two buttons it places ("Zurück zur Lobby",
// "Hauptmenü"), so the rectangles used for clicks are the ones last drawn.
#pragma once

#include <string>

#include "core/game/battle_mode.h"
#include "render/canvas.h"
#include "render/fonts.h"
#include "ui/widgets.h"

namespace wt {

// font_l: the title font, font_m: the text and button font (the renderer's
// font_title and font_bold); height in blocks.
void _draw_multiplayer_result_banner(Canvas& screen, bool won, const std::string& opponent_name, double height,
                                     BattleMode mode, const Font& font_l, const Font& font_m, PastelButton& btn_rematch,
                                     PastelButton& btn_menu, double ui_scale);

}  // namespace wt
