// A whole solo frame on a settled 40-piece tower: physics step, rules, scene,
// effects, HUD, help bar and present, at 1280 x 860 and 2560 x 1440, on SDL's
// software renderer ("dummy" video driver) and on OpenGL ("offscreen" driver:
// Mesa llvmpipe on machines without a GPU). GL work is queued, so every frame
// ends with a 1-pixel read-back that waits for it, before it is presented.
//
// The parts are timed on their own as well (scene, HUD with help bar), so the
// report can say what dominates. Effects are kept at the load of a drop every
// half second: confetti, a splash of droplets and a floating text. With the
// ghost, the best recorded game plays along behind the tower.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "display/display_manager.h"
#include "core/replay_store.h"
#include "game/replay_screen.h"
#include "game/solo_mode.h"
#include "render/frame_runner.h"
#include "render/hud.h"
#include "render/solo_hud.h"
#include "support/scenes.h"

namespace {

using namespace wt;

constexpr int TOWER_PIECES = 40;
constexpr int FRAMES_PER_GAME = 500;  // fewer than the 600 of the automatic drop: the tower stays as built
constexpr int WARM_UP_FRAMES = 120;   // camera settled, caches filled
const char* const DRIVERS[] = {"dummy", "offscreen"};
constexpr int SIZES[][2] = {{1280, 860}, {2560, 1440}};

// The video driver, window and renderer of one benchmark run.
class BenchWindow {
 public:
  BenchWindow(const char* driver, int w, int h) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return;
    window_.reset(SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN));
    if (window_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (renderer_) canvas_ = std::make_unique<Canvas>(renderer_.get());
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0) renderer_name_ = info.name;
  }
  ~BenchWindow() {
    canvas_.reset();
    renderer_.reset();
    window_.reset();
    // Only the video part: the sound manager's mixer stays open for the next run.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool ok() const { return canvas_ != nullptr; }
  Canvas& canvas() { return *canvas_; }
  const std::string& renderer_name() const { return renderer_name_; }

  // Waits for everything drawn so far, then shows the frame.
  void finish_and_present() {
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer_.get(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
    frames::present(*canvas_);
  }

 private:
  WindowPtr window_;
  RendererPtr renderer_;
  std::unique_ptr<Canvas> canvas_;
  std::string renderer_name_;
};

// The folder with the ghost's game: a best of "Bench" building the tower's rows,
// a drop every 20 frames (during a benchmark's game it grows from 6 to 31 pieces).
const std::string& ghost_folder() {
  static const std::string folder = [] {
    const std::string f = (std::filesystem::temp_directory_path() / "wt_bench_solo_ghost").string();
    std::filesystem::remove_all(f);
    save_replay(f, test::record_tower_game("Bench", TOWER_PIECES, 20), /*personal_best=*/true, 1'800'000'000);
    return f;
  }();
  return folder;
}

// A solo game on a settled tower, with a database of its own; with a ghost, the
// best recorded game plays along (one more physics world per frame).
class BenchGame {
 public:
  BenchGame(Canvas& canvas, double scale, bool ghost = false)
      : database_([] {
          DatabaseSettings s;
          s.sqlite_path = (std::filesystem::temp_directory_path() / "wt_bench_solo_frame.db").string();
          return s;
        }()),
        mode_(canvas, "Bench",
              {&database_, uniform_piece_generator(7), [scale] { return scale; }, PlayLook{}, KeyBindings::standard(),
               ghost_folder(), ghost}) {
    test::build_settled_tower(mode_.engine(), TOWER_PIECES);
  }
  SoloMode& mode() { return mode_; }

  // The effects of a drop every 30 frames.
  void keep_effects_busy(int frame) {
    if (frame % 30 != 0) return;
    EffectsManager& fx = mode_.renderer().effects;
    const double top = mode_.engine().get_top_y();
    fx.spawn_confetti(BASEPLATE_X, top, 14);
    fx.spawn_jelly_droplets(BASEPLATE_X, top + 20, PASTEL_COLORS[1].color, 8);
    fx.spawn_text("Drop!", BASEPLATE_X, top - 30);
  }

 private:
  DatabaseManager database_;
  SoloMode mode_;
};

// Runs `part` every frame on a fresh game every FRAMES_PER_GAME frames.
template <class Part>
void run_frames(benchmark::State& state, Part part, bool ghost = false) {
  const int w = SIZES[state.range(1)][0], h = SIZES[state.range(1)][1];
  BenchWindow window(DRIVERS[state.range(0)], w, h);
  if (!window.ok()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  frames::set_frame_cap(false);
  const double scale = compute_ui_scale(WindowSize{w, h}, "auto", 1.0);
  state.SetLabel(window.renderer_name() + " " + std::to_string(w) + "x" + std::to_string(h) + " scale " +
                 std::to_string(scale).substr(0, 4));
  std::unique_ptr<BenchGame> game;
  int frame = 0;
  for (auto _ : state) {
    if (!game || frame == FRAMES_PER_GAME) {
      state.PauseTiming();
      game.reset();
      game = std::make_unique<BenchGame>(window.canvas(), scale, ghost);
      if (ghost && game->mode().ghost() == nullptr) {
        state.SkipWithError("no ghost");
        return;
      }
      for (frame = 0; frame < WARM_UP_FRAMES; ++frame) {
        game->keep_effects_busy(frame);
        game->mode().frame({});
        window.finish_and_present();
      }
      state.ResumeTiming();
    }
    game->keep_effects_busy(frame++);
    part(*game);
    window.finish_and_present();
  }
}

void BM_SoloFrame(benchmark::State& state) {
  run_frames(state, [](BenchGame& g) { g.mode().frame({}); });
}

// The same with the ghost of the best game building along behind the tower.
void BM_SoloFrameWithGhost(benchmark::State& state) {
  run_frames(state, [](BenchGame& g) { g.mode().frame({}); }, /*ghost=*/true);
}

// The replay screen at 4x on the ghost's game: four physics and rules frames,
// the scene, the HUD and the control bar per frame shown.
void BM_ReplayFrameAt4x(benchmark::State& state) {
  const int w = SIZES[state.range(1)][0], h = SIZES[state.range(1)][1];
  BenchWindow window(DRIVERS[state.range(0)], w, h);
  if (!window.ok()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  frames::set_frame_cap(false);
  const double scale = compute_ui_scale(WindowSize{w, h}, "auto", 1.0);
  state.SetLabel(window.renderer_name() + " " + std::to_string(w) + "x" + std::to_string(h));
  const std::string path = ghost_folder() + "/" + list_replays(ghost_folder()).front();
  std::unique_ptr<ReplayScreen> screen;
  SDL_Event faster{};
  faster.type = SDL_KEYDOWN;
  faster.key.keysym.sym = SDLK_4;
  for (auto _ : state) {
    if (!screen || screen->player()->status() != ReplayStatus::Playing) {
      state.PauseTiming();
      screen = std::make_unique<ReplayScreen>(window.canvas(), path, [scale] { return scale; });
      screen->frame(std::span<const SDL_Event>(&faster, 1));
      state.ResumeTiming();
    }
    screen->frame({});
    window.finish_and_present();
  }
}

// The play field alone: background with grid and clouds, plate, tower, ghost.
void BM_SceneOnly(benchmark::State& state) {
  run_frames(state, [](BenchGame& g) {
    TowerRenderer& r = g.mode().renderer();
    const double top = g.mode().engine().get_top_y();
    r.draw_background();
    r.draw_baseplate(&g.mode().engine());
    r.draw_blocks(g.mode().engine());
    r.draw_ghost_piece('T', 0.0, 0, top);
  });
}

// The HUD cards and the help bar over a cleared window.
void BM_HudOnly(benchmark::State& state) {
  run_frames(state, [](BenchGame& g) {
    TowerRenderer& r = g.mode().renderer();
    r.screen().clear(BG_COLOR);
    SoloHudInfo hud;
    hud.mode_label = "SOLO";
    hud.next_piece = 'T';
    hud.timer_seconds = 6.0;
    hud.hold_timer = 1.5;
    hud.hold_title = "TURM HALTEN";
    hud.lives = 2;
    draw_hud(r, g.mode().engine(), hud);
    draw_help_bar(r);
  });
}

void all_cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"driver", "size"});
  for (int d = 0; d < 2; ++d) {
    for (int s = 0; s < 2; ++s) b->Args({d, s});
  }
  // Frame time as the player sees it: on OpenGL the drawing runs on the driver's
  // own threads, which the main thread's CPU time would not count (and a 2 s
  // minimum of CPU time then took many times as long on the clock).
  b->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_SoloFrame)->Apply(all_cases);
BENCHMARK(BM_SoloFrameWithGhost)->Apply(all_cases);
BENCHMARK(BM_ReplayFrameAt4x)->Apply(all_cases);
BENCHMARK(BM_SceneOnly)->Apply(all_cases);
BENCHMARK(BM_HudOnly)->Apply(all_cases);
