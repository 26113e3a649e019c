// Start-up of the game: the whole process from exec to the first presented frame
// of the sign-in dialog (no MySQL configured, so the SQLite file is used), and
// beside it the start-up steps one by one, to show what dominates.
//
// The whole-process figure runs tools' wt-screens ("first-frame": the real
// run_application, which closes the window right after that frame) from a copy
// in a folder of its own, headless (SDL dummy drivers), so it includes loading
// the program and its libraries and shutting down again.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "audio/sound_manager.h"
#include "core/process.h"
#include "data/database.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "ui/menu.h"

using namespace wt;
namespace fs = std::filesystem;

namespace {

// CPU time used by ended child processes so far, ms (user + system).
double children_cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A fresh folder under the system's temporary folder, removed at the end.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "wt-bench-XXXXXX").string();
    path = ::mkdtemp(templ.data()) != nullptr ? fs::path(templ) : fs::temp_directory_path();
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A copy of wt-screens beside the real assets, so its data folder is its own.
struct GameCopy {
  ScratchDir dir;
  fs::path exe = dir.path / "wt-screens";
  GameCopy() {
    fs::copy_file(WT_SCREENS_BINARY, exe);
    fs::create_directory_symlink(WT_ASSETS_DIR, dir.path / "assets");
  }
  bool run_to_first_frame() const {
    ProcessOptions options;
    options.timeout = std::chrono::seconds(30);
    return run_process({"env", "DB_HOST=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", exe.string(),
                        "first-frame"},
                       options)
        .ok();
  }
};

void BM_WholeProcessToFirstSignInFrame(benchmark::State& state) {
  GameCopy game;
  if (state.range(0) == 0 && !game.run_to_first_frame()) {  // 0: the database file exists already
    state.SkipWithError("wt-screens failed");
    return;
  }
  double cpu_ms = 0.0;
  for (auto _ : state) {
    if (state.range(0) == 1) {
      state.PauseTiming();
      for (const char* f : {"wimzel_towers.db", ".wimzel_secret", "sound_settings.json", "display_settings.json"}) {
        std::error_code ec;
        fs::remove(game.dir.path / f, ec);
      }
      state.ResumeTiming();
    }
    const double cpu_before = children_cpu_ms();
    if (!game.run_to_first_frame()) state.SkipWithError("wt-screens failed");
    cpu_ms += children_cpu_ms() - cpu_before;
  }
  // The game's own CPU time per start (wall time also counts waiting for a core).
  state.counters["game_cpu_ms"] = benchmark::Counter(cpu_ms / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeProcessToFirstSignInFrame)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Loading the program and its libraries alone: wt-screens without arguments
// prints its usage and ends.
void BM_ProcessLaunchOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(run_process({WT_SCREENS_BINARY}).exit_code);
}
BENCHMARK(BM_ProcessLaunchOnly)->Unit(benchmark::kMillisecond);

// --- the steps, in start-up order ---------------------------------------------

void BM_DatabaseSqliteBackend(benchmark::State& state) {
  ScratchDir dir;
  DatabaseSettings settings;
  settings.sqlite_path = (dir.path / "wimzel_towers.db").string();
  settings.key_file = key_file_paths(dir.path.string(), dir.path.string());
  { DatabaseManager first(settings); }  // tables exist, as on every start but the first
  for (auto _ : state) {
    DatabaseManager database(settings);
    benchmark::DoNotOptimize(database.backend());
  }
}
BENCHMARK(BM_DatabaseSqliteBackend)->Unit(benchmark::kMillisecond);

void BM_SoundManagerStart(benchmark::State& state) {
  ScratchDir dir;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const SoundPaths paths{(dir.path / "sound_settings.json").string(), "", (dir.path / "music").string()};
  for (auto _ : state) {
    SoundManager sound(paths);
    benchmark::DoNotOptimize(sound.enabled);
    sound.shutdown();
  }
}
BENCHMARK(BM_SoundManagerStart)->Unit(benchmark::kMillisecond);

// The window with its renderer, and the menu object (six fonts, cube
// sprites, clouds) up to the first presented sign-in frame, then back down.
void BM_WindowMenuAndFirstFrame(benchmark::State& state) {
  ScratchDir dir;
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  DatabaseSettings settings;
  settings.sqlite_path = (dir.path / "wimzel_towers.db").string();
  settings.key_file = key_file_paths(dir.path.string(), dir.path.string());
  DatabaseManager database(settings);
  frames::set_frame_cap(false);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  (void)SoundManager::get_instance();  // the game made it before the window
  for (auto _ : state) {
    DisplayManager display((dir.path / "display_settings.json").string(), "",
                           [](const char*) { return std::nullopt; });
    Canvas screen(display.init_display());
    MainMenu menu(screen, database, dir.path.string(), dir.path.string());
    frames::set_scripted_input(frames::ScriptedInput{}.quit(1));
    benchmark::DoNotOptimize(menu._show_auth_dialog());
  }
  SDL_Quit();
}
BENCHMARK(BM_WindowMenuAndFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
