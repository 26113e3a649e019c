#include "game/app.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <string>
#include <string_view>

#include "audio/sound_manager.h"
#include "core/config.h"
#include "core/log.h"
#include "core/termination.h"
#include "core/translation.h"
#include "data/database.h"
#include "display/display_loss.h"
#include "display/display_manager.h"
#include "display/game_controllers.h"
#include "game/battle_loop.h"
#include "game/replay_screen.h"
#include "game/solo_mode.h"
#include "render/canvas.h"
#include "render/frame_runner.h"
#include "ui/main_menu_host.h"
#include "ui/menu.h"
#include "ui/player_services.h"

namespace wt {
namespace {

// Hints for the media layer; a value the user already set wins.
void set_media_hints() {
  static constexpr const char* HINTS[][2] = {
      {"SDL_VIDEO_CENTERED", "1"},
      {"SDL_VIDEO_X11_WMCLASS", "wimzel-towers"},
      {"SDL_VIDEO_WAYLAND_WMCLASS", "wimzel-towers"},
      {"SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0"},
      {"SDL_VIDEO_WAYLAND_PREFER_LIBDECOR", "1"},
  };
  for (const auto& hint : HINTS) SDL_setenv(hint[0], hint[1], 0);
  // SIGTERM and SIGINT are ours (core/termination.h): SDL's handlers would turn
  // them into a plain quit, which only the frame runner's guess tells apart
  // from the close button.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// The loop of screens: main menu, solo mode or battles, back to the main menu,
// until "EXIT".
void run_screens(Canvas& screen, MainMenu& menu) {
  // A termination request ends the loop once the screens have stepped back.
  while (!termination::requested()) {
    const MenuResult result = menu.run();
    switch (result.action) {
      case MenuAction::Exit:
        return;
      case MenuAction::Solo: {
        SoloModeOptions options;
        options.services = &menu.services;
        run_solo_mode(screen, result.player_name.empty() ? "Spieler" : result.player_name, options);
        break;
      }
      case MenuAction::MultiGame:
        if (result.match) {
          MainMenuHost host(menu);
          run_battle_loop(screen, host, std::move(*result.match));
        }
        break;
    }
  }
}

// What a lost display still lets the game do before it ends (display/display_loss.h).
void last_words_before_the_window() {
  log_line("Die Verbindung zum Bildschirm ist verloren; das Spiel endet.");
  close_log();
}

void last_words() {
  display_mgr().abandon_display();
  last_words_before_the_window();
}

// Sign-in, then the loop of screens.
void run_menus(Canvas& screen, ChosenServices& chosen) {
  MainMenu menu(screen, *chosen.services, DATA_DIR(), BASE_DIR());
  menu.start_notice = std::move(chosen.notice);
  menu.show_replay = [&screen](const std::string& path) { run_replay_screen(screen, path); };
  set_display_loss_last_words([&menu] {
    menu.cleanup_server();  // the room unregistered
    last_words();
  });
  // Closing the window in the sign-in dialog ends the program here.
  if (menu.start_session()) run_screens(screen, menu);
  set_display_loss_last_words(last_words);
}

void shut_down_media() {
  sound_mgr().shutdown();
  display_mgr().close_display();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
}

}  // namespace

void start_logging() {
  log_forget_secret(env_settings().db_password);
  (void)open_log(DATA_DIR());
}

int run_application(const std::string& replay_file) {
  // From here on SIGTERM and SIGINT end the game cleanly from any screen.
  termination::install_signal_handlers();
  // The process-wide parts, in their order: the player's records choose where
  // they live (the database its backend; with a game server no database at all),
  // then the sound manager opens the mixer and synthesizes its effects.
  ChosenServices chosen = choose_player_services();
  (void)SoundManager::get_instance();

  init_dpi_awareness();
  set_media_hints();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    log_line(std::string("SDL konnte nicht gestartet werden: ") + SDL_GetError());
    return 1;
  }
  // With no display to open, SDL falls back to a window nobody sees, and the
  // game would run on unseen. A headless driver counts only when asked for by name.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
      SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    log_line(tr("Kein Bildschirm gefunden: Das Spiel braucht eine grafische Sitzung (DISPLAY oder WAYLAND_DISPLAY)."));
    SDL_Quit();
    return 1;
  }
  // A display server that goes away ends the game at once, saving what it can;
  // from the moment the display is open, as the window may be slow to come.
  (void)install_display_loss_handler();
  set_display_loss_last_words(last_words_before_the_window);
  // Until after SDL_Quit: a display that goes away during the teardown counts too.
  const DisplayWatch display_watch;
  // Sound is optional: the game runs silent without an audio device.
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  IMG_Init(IMG_INIT_PNG);
  sound_mgr().start_music();
  // The display manager is created here, on its first use after SDL_Init.
  SDL_Renderer* renderer = display_mgr().init_display();
  if (renderer == nullptr) {
    log_line(std::string("Das Fenster konnte nicht geöffnet werden: ") + SDL_GetError());
    shut_down_media();
    return 1;
  }
  set_window_decorations();
  set_display_loss_last_words(last_words);
  frames::install_fullscreen_filter([] {
    display_mgr().toggle_fullscreen();
    set_window_decorations();
  });

  {
    // Gamepads, opened as they are plugged in; closed before SDL shuts down.
    GameControllers controllers;
    frames::use_game_controllers(&controllers);
    Canvas screen(renderer);
    if (replay_file.empty()) {
      run_menus(screen, chosen);
    } else {
      run_replay_screen(screen, replay_file);  // no sign-in: a replay needs no account
    }
    frames::use_game_controllers(nullptr);
  }
  frames::remove_fullscreen_filter();
  shut_down_media();
  return 0;
}

}  // namespace wt
