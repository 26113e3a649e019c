// Stand-in for the solo screen until it lands with issue 6 (its owner replaces
// this file with the real run_solo_mode): the tower scene at rest, the baseplate
// and the clouds, until Escape or the window close leads back to the menu.
#include "core/game/solo_mode.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "render/renderer.h"

namespace wt {

void run_solo_mode(Canvas& screen, const std::string& /*player_name*/) {
  TowerRenderer scene(screen);
  for (;;) {
    for (const SDL_Event& e : frames::poll_events()) {
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) return;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        display_mgr().handle_resize(e.window.data1, e.window.data2);
        scene._check_scale();
      }
    }
    scene.update_camera(BASEPLATE_Y - BASEPLATE_HEIGHT / 2.0);
    scene.effects.update();
    scene.draw_background();
    scene.draw_baseplate();
    scene.effects.draw_foreground(screen, 0.0, 0.0, 0.0, scene.transform());
    frames::present(screen);
  }
}

}  // namespace wt
