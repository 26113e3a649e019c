// Opens the game window straight into a solo game, without sign-in and menus:
// for trying the solo screen and for screenshots under Xvfb.
//
//   play_solo [player name]      (default "Spieler")
//
// Uses the game's own database, sound and display settings from its data folder,
// so the result lands in the real leaderboard.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

#include "audio/sound_manager.h"
#include "data/database.h"
#include "display/display_manager.h"
#include "game/solo_mode.h"
#include "render/frame_runner.h"

int main(int argc, char** argv) {
  using namespace wt;
  const std::string player = argc > 1 ? argv[1] : std::string(DEFAULT_SOLO_PLAYER);
  db();         // chooses its backend first, as the game does
  sound_mgr().start_music();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::printf("SDL konnte nicht gestartet werden: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  SDL_Renderer* renderer = display_mgr().init_display();
  if (renderer == nullptr) {
    std::printf("Das Fenster konnte nicht geöffnet werden: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  set_window_decorations();
  frames::install_fullscreen_filter([] {
    display_mgr().toggle_fullscreen();
    set_window_decorations();
  });
  {
    Canvas screen(renderer);
    run_solo_mode(screen, player);
  }
  sound_mgr().shutdown();
  display_mgr().close_display();
  IMG_Quit();
  SDL_Quit();
  return 0;
}
