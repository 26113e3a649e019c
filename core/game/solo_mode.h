// The solo game screen: build the highest tower that stands, three lives.
#pragma once

#include <string>

#include "render/canvas.h"

namespace wt {

// Runs solo mode on the window's canvas until the player leaves (Escape, the
// window close, or "Hauptmenü" after the game); returns to the caller then.
void run_solo_mode(Canvas& screen, const std::string& player_name = "Spieler");

}  // namespace wt
