// Takes a picture of the tower scene as the battle shows it: both plates, a
// small tower on each side, target lines, ghost piece, confetti and clouds.
// Works headless (SDL_VIDEODRIVER=dummy: the software renderer) and on a real
// display or under Xvfb (the accelerated renderer of the window).
//
// Usage: screenshot_scene [output.png] [width height]
//        (default: scene.png 1280 860)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/clock.h"
#include "display/display_manager.h"
#include "render/canvas.h"
#include "render/frame_runner.h"
#include "render/renderer.h"
#include "support/render_scenes.h"
#include "support/scenes.h"

using namespace wt;

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "scene.png";
  const int w = argc > 3 ? std::atoi(argv[2]) : SCREEN_WIDTH;
  const int h = argc > 3 ? std::atoi(argv[3]) : SCREEN_HEIGHT;
  if (w < 100 || h < 100 || w > 8192 || h > 8192) {
    std::fprintf(stderr, "Ungültige Größe %d x %d\n", w, h);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  TTF_Init();
  WindowPtr window(SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0));
  RendererPtr renderer(window ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr);
  if (!renderer) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer.get(), &info);
  bool saved = false;
  {
    Canvas canvas(renderer.get());
    const double scale = compute_ui_scale(WindowSize{w, h}, "auto", 1.0);
    TowerRenderer scene(canvas, [scale] { return scale; }, 5);
    clock::set_ticks_ms(0);
    TowerPhysicsEngine mine, theirs;
    test::build_settled_tower(mine, 9, 60);
    mine.drop_piece('T', 20.0, 2);
    test::run_frames(mine, 90);
    test::build_settled_tower(theirs, 12, 60);
    test::dress_tower(theirs);
    const OpponentSnapshot opponent = test::snapshot_of(theirs);
    frames::set_frame_cap(false);
    for (int frame = 0; frame < 40; ++frame) {
      (void)frames::poll_events();
      if (frame == 20) scene.effects.spawn_confetti(BASEPLATE_X - 240 + 20, mine.get_top_y(), 25);
      if (frame == 24) scene.effects.spawn_text("+35", BASEPLATE_X - 240, mine.get_top_y() - 40, SUCCESS_COLOR);
      clock::advance_ms(16);
      test::draw_battle_scene(scene, mine, opponent, 8.0);
      if (frame == 39) saved = canvas.save_png(out);
      frames::present(canvas);
    }
  }
  renderer.reset();
  window.reset();
  TTF_Quit();
  SDL_Quit();
  if (!saved) {
    std::fprintf(stderr, "Speichern fehlgeschlagen: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("%s (%d x %d, Renderer %s)\n", out.c_str(), w, h, info.name);
  return 0;
}
