/*
 * Starts the window and media libraries, shows the resting tower scene, and shuts everything down
 * in reverse order once the loop ends. run_application is the only entry point and returns 0 after
 * a normal close, or 1 when SDL or the window fails to start. The scene loop reads events, then
 * updates, draws and presents one frame per pass.
 */
#include "core/game/app.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>

#include "display/display_manager.h"
#include "render/canvas.h"
#include "render/frame_runner.h"
#include "render/renderer.h"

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
  // SDL looks hints up in environment variables of the same names, so this has to run before
  // SDL_Init.
  for (const auto& hint : HINTS) SDL_setenv(hint[0], hint[1], 0);
}

bool init_media_layer() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::printf("SDL konnte nicht gestartet werden: %s\n", SDL_GetError());
    return false;
  }
  // Optional parts: the game runs without sound or game controllers.
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  return true;
}

// The tower scene at rest: background, clouds and the baseplate, until the
// window is closed.
void show_scene(Canvas& screen) {
  TowerRenderer scene(screen);
  for (;;) {
    for (const SDL_Event& e : frames::poll_events()) {
      if (e.type == SDL_QUIT) return;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        display_mgr().handle_resize(e.window.data1, e.window.data2);
        scene._check_scale();
      }
    }
    // 740 - 28 / 2 = 726, half the plate's height above BASEPLATE_Y.
    scene.update_camera(BASEPLATE_Y - BASEPLATE_HEIGHT / 2.0);
    scene.effects.update();
    scene.draw_background();
    scene.draw_baseplate();
    scene.effects.draw_foreground(screen, 0.0, 0.0, 0.0, scene.transform());
    frames::present(screen);
  }
}

}  // namespace

int run_application() {
  init_dpi_awareness();
  set_media_hints();
  if (!init_media_layer()) return 1;
  SDL_Renderer* renderer = display_mgr().init_display();
  if (renderer == nullptr) {
    // The error text is fetched before SDL_Quit, while SDL still holds it.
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
    // The inner block destroys the Canvas before close_display, so it never outlives the display
    // that supplied its renderer.
    Canvas screen(renderer);
    show_scene(screen);
  }
  display_mgr().close_display();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return 0;
}

}  // namespace wt
