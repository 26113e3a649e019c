// One frame of the settings screen per tab, headless (SDL's software renderer
// under the dummy video driver, a 1280 × 860 window): the layout, the clouds,
// the card, every control and text of the tab, and the present. The figure is
// the counter "frame", CPU time per frame; the frame budget at 60 frames per
// second is 16.7 ms. Run with SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy.
// Also the cost of saving a settings file, which a click on the screen causes.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "audio/sound_manager.h"
#include "core/json_file.h"
#include "data/database.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "ui/menu.h"
#include "ui/settings.h"
#include "ui/settings_layout.h"
#include "ui/widgets.h"

using namespace wt;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t FRAMES_PER_RUN = 120;

void BM_SettingsFrame(benchmark::State& state) {
  const auto tab = static_cast<std::size_t>(state.range(0));
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  std::string folder = (fs::temp_directory_path() / "wt-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path dir(folder);
  const auto file = [&dir](const char* name) { return (dir / name).string(); };
  DisplayManager display(file("display_settings.json"), "", [](const char*) { return std::optional<std::string>{}; });
  if (display.init_display() == nullptr) {
    state.SkipWithError("no window");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return;
  }
  set_widget_sound([](std::string_view) {});
  display.handle_resize(1280, 860);
  SoundManager sound({file("sound_settings.json"), "", file("music")});
  DatabaseSettings db_settings;
  db_settings.sqlite_path = file("wimzel_towers.db");
  db_settings.key_file = key_file_paths(dir.string(), dir.string());
  DatabaseManager database(db_settings);
  database.register_account("Bench", "bench123");
  auto canvas = std::make_unique<Canvas>(display.renderer());
  auto menu = std::make_unique<MainMenu>(*canvas, database, dir.string(), dir.string());
  menu->player_name = "Bench";
  frames::set_frame_cap(false);

  // Each run opens the screen, picks the tab in its first frame and closes it
  // after FRAMES_PER_RUN frames.
  std::uint64_t frame = 0;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    frames::ScriptedInput in;
    if (frame == 0) {
      const SDL_Rect r = settings_layout(c.width(), c.height(), display.get_ui_scale()).tabs[tab];
      in.click(0, r.x + r.w / 2, r.y + r.h / 2);
    } else if (frame + 1 == FRAMES_PER_RUN) {
      in.key(0, SDLK_ESCAPE);
    }
    ++frame;
    frames::set_scripted_input(in);
  });
  for (auto _ : state) {
    frame = 0;
    run_settings_screen(*menu, sound, display);
  }
  // CPU seconds per frame (shown with an SI prefix: "38m" is 38 ms).
  state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations() * FRAMES_PER_RUN),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  frames::set_frame_hook(nullptr);
  frames::clear_scripted_input();
  set_widget_sound({});
  menu.reset();
  canvas.reset();
  display.close_display();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_SettingsFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("tab")->Unit(benchmark::kMillisecond);

// One save of the sound settings file as a click on a volume button makes it:
// the JSON text, a new temporary file, fsync, the rename and the folder's fsync.
// It runs on the main thread, so it counts against the frame of the click; wall
// time, as the fsync waits for the disk rather than the processor.
void BM_SaveSoundSettings(benchmark::State& state) {
  std::string folder = (fs::temp_directory_path() / "wt-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = (fs::path(folder) / "sound_settings.json").string();
  nlohmann::ordered_json data;
  data["sfx_volume"] = 0.8;
  data["sfx_enabled"] = true;
  data["music_volume"] = 0.06;
  data["music_enabled"] = true;
  for (auto _ : state) {
    if (!write_json_file(path, data, 2)) state.SkipWithError("the file was not written");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_SaveSoundSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
