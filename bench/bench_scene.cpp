// Frame time of the full battle scene: background, both plates, a 60-piece
// player tower (some pieces squashed, some turned), a 60-piece opponent tower,
// both target lines, the ghost and 150 particles and droplets, at 1280 x 860
// and 2560 x 1440, on the software renderer (SDL_VIDEODRIVER=dummy: a machine
// with no GPU at all) and on OpenGL (SDL_VIDEODRIVER=offscreen: Mesa's llvmpipe
// here). Every frame ends with a 1-pixel SDL_RenderReadPixels before present,
// so queued GL work is really done. ClearPresent is the bare clear + present
// of the same window, the baseline for the ratios.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "core/clock.h"
#include "render/canvas.h"
#include "render/renderer.h"
#include "support/render_scenes.h"
#include "support/scenes.h"

namespace {

using namespace wt;

constexpr int TOWER_PIECES = 60;
constexpr std::size_t EFFECT_ITEMS = 150;
constexpr double TARGET_HEIGHT = 15.0;

const TowerPhysicsEngine& player_tower() {
  static TowerPhysicsEngine engine;
  static const bool built = [] {
    test::build_settled_tower(engine, TOWER_PIECES, 40);
    test::dress_tower(engine);
    return true;
  }();
  (void)built;
  return engine;
}

// One window and renderer of one video driver at one size, kept while the
// benchmarks of that driver and size run.
struct Stage {
  std::string driver;
  int w = 0, h = 0;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Canvas> canvas;
  std::unique_ptr<TowerRenderer> scene;
  std::string renderer_name;

  ~Stage() {
    scene.reset();
    canvas.reset();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_VideoQuit();
  }
};

std::unique_ptr<Stage> g_stage;

Stage* stage_for(const std::string& driver, int w, int h) {
  if (g_stage && g_stage->driver == driver && g_stage->w == w && g_stage->h == h) return g_stage.get();
  g_stage.reset();
  SDL_setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
  if (SDL_VideoInit(nullptr) != 0) return nullptr;
  auto s = std::make_unique<Stage>();
  s->driver = driver;
  s->w = w;
  s->h = h;
  s->window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  if (s->window != nullptr) s->renderer = SDL_CreateRenderer(s->window, -1, 0);
  if (s->renderer == nullptr) return nullptr;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(s->renderer, &info);
  s->renderer_name = info.name;
  s->canvas = std::make_unique<Canvas>(s->renderer);
  const double scale = std::min(w / 1280.0, h / 860.0);
  s->scene = std::make_unique<TowerRenderer>(*s->canvas, [scale] { return scale; }, 11);
  g_stage = std::move(s);
  return g_stage.get();
}

void finish_frame(Stage& s) {
  s.canvas->read_pixel(0, 0);  // waits until the frame is really drawn
  SDL_RenderPresent(s.renderer);
}

void BM_Scene(benchmark::State& state, const std::string& driver, int w, int h) {
  const TowerPhysicsEngine& engine = player_tower();
  Stage* s = stage_for(driver, w, h);
  if (s == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const OpponentSnapshot opponent = test::snapshot_of(engine);
  for (int warm = 0; warm < 30; ++warm) {  // fills the rotation and text caches
    test::keep_effects_busy(s->scene->effects, EFFECT_ITEMS);
    test::draw_battle_scene(*s->scene, engine, opponent, TARGET_HEIGHT);
    finish_frame(*s);
  }
  for (auto _ : state) {
    clock::advance_ms(16);
    test::keep_effects_busy(s->scene->effects, EFFECT_ITEMS);
    test::draw_battle_scene(*s->scene, engine, opponent, TARGET_HEIGHT);
    finish_frame(*s);
  }
  state.SetLabel(s->renderer_name);
}

void BM_ClearPresent(benchmark::State& state, const std::string& driver, int w, int h) {
  Stage* s = stage_for(driver, w, h);
  if (s == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (auto _ : state) {
    s->canvas->clear(BG_COLOR);
    finish_frame(*s);
  }
  state.SetLabel(s->renderer_name);
}

void register_all() {
  for (const char* driver : {"dummy", "offscreen"}) {
    for (const auto& [w, h] : {std::pair{1280, 860}, std::pair{2560, 1440}}) {
      const std::string suffix = std::string("/") + driver + "/" + std::to_string(w) + "x" + std::to_string(h);
      for (auto* b : {benchmark::RegisterBenchmark(("Scene" + suffix).c_str(), BM_Scene, driver, w, h),
                      benchmark::RegisterBenchmark(("ClearPresent" + suffix).c_str(), BM_ClearPresent, driver, w, h)}) {
        // Wall time: OpenGL draws on the driver's threads, not the one measured.
        b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.3)->UseRealTime();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  SDL_Init(0);
  wt::clock::set_ticks_ms(0);
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_stage.reset();
  SDL_Quit();
  return 0;
}
