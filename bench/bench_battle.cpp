// Frame time of a whole battle frame as the player sees it: the real battle
// screen with a 40-piece own tower (physics stepped, rules, HUD, help bar,
// ghost, target lines, about 150 effects) and a 40-piece opponent tower arriving
// as state updates through a match server on loopback, while the screen sends
// its own state update every third frame; and the same frame against the
// largest opponent snapshot the reader takes; with the slowest frames (p99,
// max) beside the mean. Every frame ends with a 1-pixel read
// back before present, so queued GL work is really done.
//
// Two on one machine: the couch battle's frame with both towers live, 60 pieces
// each (two physics worlds stepped, both sides' rules, HUD, ghosts, target lines,
// about 150 effects).
//
// Against the computer: the same frame of the host (poll, rules, physics, drawing)
// while a computer opponent of each strength plays its own battle in the same
// process, thinking on its worker thread, as the lobby's computer tab runs it.
// Each case also reports the slowest frames (p99, max) and how many pieces the
// computer dropped while it was measured, so a case that caught no thinking shows.
//
// The video driver comes from the environment: SDL_VIDEODRIVER=dummy is the
// software renderer, SDL_VIDEODRIVER=offscreen OpenGL (Mesa's llvmpipe here).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/tower.h"
#include "display/sdl_handles.h"
#include "game/battle_mode_screen.h"
#include "game/couch_battle_screen.h"
#include "game/battle_wire.h"
#include "net/client.h"
#include "net/computer_opponent.h"
#include "net/server.h"
#include "render/frame_runner.h"
#include "support/render_scenes.h"
#include "support/scenes.h"

namespace {

// The battles' replays (each battle screen records one) go to a folder of their
// own, never into a player's replays.
std::string bench_replays() {
  return (std::filesystem::temp_directory_path() / "wimzel-bench-replays").string();
}

using namespace wt;

constexpr int TOWER_PIECES = 40;
constexpr std::size_t EFFECT_ITEMS = 150;

// The message a peer with a settled 40-piece tower sends.
Message opponent_update() {
  TowerPhysicsEngine engine;
  test::build_settled_tower(engine, TOWER_PIECES, 40);
  EngineTower tower(engine);
  StateUpdate update;
  update.name = "Gegner";
  update.height = engine.get_height_in_blocks();
  update.cubes = tower.pieces();
  update.blocks_count = static_cast<int>(update.cubes.size());
  return make_state_update(to_tower_snapshot(update));
}

// The worst a peer can send within the reader's bounds: MAX_SNAPSHOT_PIECES
// pieces, all inside the window (the camera follows the own tower, whose top
// `own_top_y` sits on CAMERA_REST_LINE: rows from 300 world pixels above it to
// 320 below), every piece at its own angle, and the angles swinging between
// two sets from one update to the next, so the smoothing never settles and new
// angles arrive every frame.
std::vector<Message> largest_updates(double own_top_y) {
  std::vector<Message> updates;
  constexpr double COLUMN_STEP = 32.0, ROW_STEP = 20.0;  // world pixels
  for (int swing = 0; swing < 2; ++swing) {
    TowerSnapshot tower;
    tower.name = "Gegner";
    tower.height = 20.0;
    tower.has_cubes = true;
    for (std::size_t i = 0; i < MAX_SNAPSHOT_PIECES; ++i) {
      const auto column = static_cast<double>(i % 16), row = static_cast<double>(i / 16);
      const char letter = "IOTSZJL"[i % 7];
      const double angle = 0.01 * static_cast<double>(i) + (swing == 0 ? 0.0 : 0.35);
      tower.cubes.push_back({-240.0 + COLUMN_STEP * column, own_top_y + 320.0 - ROW_STEP * row, angle, letter,
                             static_cast<int>(i % 4), 1.0, 1.0, {}});
    }
    tower.blocks_count = static_cast<int>(tower.cubes.size());
    updates.push_back(make_state_update(tower));
  }
  return updates;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// A hidden window of w x h with the renderer SDL gives it; a benchmark without
// one is skipped with SDL's error.
struct BenchWindow {
  BenchWindow(benchmark::State& state, int w, int h)
      : window(SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN)),
        renderer(window ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr) {
    if (!renderer) {
      state.SkipWithError(SDL_GetError());
      return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer.get(), &info);
    renderer_name = info.name;
  }
  WindowPtr window;
  RendererPtr renderer;
  std::string renderer_name;
};

// The slowest frames beside the mean: p99 and max, ms.
void report_slowest(benchmark::State& state, const std::vector<double>& frame_ms) {
  state.counters["p99_ms"] = percentile(frame_ms, 0.99);
  state.counters["max_ms"] = percentile(frame_ms, 1.0);
}

// After 30 frames that fill the rotation and text caches, the time of each
// measured frame, ms.
template <typename Frame>
std::vector<double> timed_frames(benchmark::State& state, Frame& one_frame) {
  for (int warm = 0; warm < 30; ++warm) one_frame();
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    one_frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return ms;
}

void BM_BattleFrame(benchmark::State& state, int w, int h, bool largest_opponent) {
  BenchWindow bench(state, w, h);
  if (!bench.renderer) return;
  ServerSettings server_settings;
  server_settings.host = "127.0.0.1";
  server_settings.port = 0;
  server_settings.discovery_port = 0;
  WimzelServer server(server_settings);
  NetworkClient own, opponent;
  if (!server.start().ok || !own.connect("127.0.0.1", server.port(), "Du") ||
      !opponent.connect("127.0.0.1", server.port(), "Gegner")) {
    state.SkipWithError("no match server on loopback");
    return;
  }
  std::vector<double> frame_ms;
  {
    Canvas canvas(bench.renderer.get());
    const double scale = std::min(w / 1280.0, h / 860.0);
    BattleSettings settings{"Du", "Gegner", "", BattleMode::Race, 100.0, 60.0, true, false};
    MultiplayerBattle battle(canvas, own, settings,
                             {[scale] { return scale; }, nullptr, PlayLook{}, KeyBindings::standard(), bench_replays()});
    test::build_settled_tower(battle.engine(), TOWER_PIECES, 40);
    const std::vector<Message> updates =
        largest_opponent ? largest_updates(battle.engine().get_top_y()) : std::vector<Message>{opponent_update()};
    std::uint64_t frame = 0;
    auto one_frame = [&] {
      clock::advance_ms(16);
      if (++frame % 3 == 0) opponent.send(updates[(frame / 3) % updates.size()]);
      test::keep_effects_busy(battle.effects(), EFFECT_ITEMS);
      (void)battle.frame();
      (void)opponent.get_messages();
    };
    frame_ms = timed_frames(state, one_frame);
    // WT_BENCH_SHOT=folder keeps the last frame of each case as a PNG, to compare the look.
    if (const char* folder = std::getenv("WT_BENCH_SHOT"); folder != nullptr && *folder != '\0') {
      const std::string file = std::string(largest_opponent ? "largest_" : "battle_") + std::to_string(w) + "x" +
                               std::to_string(h) + ".png";
      (void)canvas.save_png(std::string(folder) + "/" + file);
    }
  }
  report_slowest(state, frame_ms);
  state.SetLabel(bench.renderer_name);
}

constexpr int COUCH_TOWER_PIECES = 60;

void BM_CouchBattleFrame(benchmark::State& state) {
  BenchWindow bench(state, 1280, 860);
  if (!bench.renderer) return;
  std::vector<double> frame_ms;
  int standing = 0;
  {
    Canvas canvas(bench.renderer.get());
    CouchSettings settings;
    settings.names = {"Anna", "Bert"};
    settings.target_height = 100.0;  // blocks: no one wins while it is measured
    settings.drop_seconds = 60.0;
    // Player 2's pad, as the screen would find it, so the battle does not wait for one.
    CouchBattle battle(canvas, settings, {[] { return 1.0; }, std::vector<PadId>{1}, KeyBindings::standard()});
    for (int side = 0; side < 2; ++side) {
      standing += test::build_settled_tower(battle.engine(side), COUCH_TOWER_PIECES, 40);
    }
    auto one_frame = [&] {
      clock::advance_ms(16);
      test::keep_effects_busy(battle.effects(), EFFECT_ITEMS);
      (void)battle.frame();
    };
    frame_ms = timed_frames(state, one_frame);
    if (const char* folder = std::getenv("WT_BENCH_SHOT"); folder != nullptr && *folder != '\0') {
      (void)canvas.save_png(std::string(folder) + "/couch_1280x860.png");
    }
  }
  report_slowest(state, frame_ms);
  state.counters["pieces_standing"] = standing;
  state.SetLabel(bench.renderer_name);
}

// The host's side of the lobby with the computer seated: ready, then the start.
std::optional<StartGameView> start_against(NetworkClient& own, const ComputerOpponent& computer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool sent = false;
  while (std::chrono::steady_clock::now() < deadline && own.connected()) {
    for (const Message& m : own.get_messages()) {
      const std::string type = message_type(m);
      if (type == msg::START_GAME) return read_start_game(m);
      if (type != msg::LOBBY_STATE || sent) continue;
      const LobbyStateView v = read_lobby_state(m);
      if (v.players && v.players->size() == 2 && (*v.players)[1] == computer.name() && v.ready &&
          v.ready->size() == 2 && (*v.ready)[1]) {
        sent = own.send(make_ready(true));
      }
    }
    own.wait_for_messages(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

void BM_BattleFrameAgainstComputer(benchmark::State& state, ComputerStrength strength) {
  BenchWindow bench(state, 1280, 860);
  if (!bench.renderer) return;
  ServerSettings server_settings;
  server_settings.host = "127.0.0.1";
  server_settings.port = 0;
  server_settings.discovery_port = 0;
  server_settings.room.target_height = 50.0;  // blocks: no one wins while it is measured
  WimzelServer server(server_settings);
  NetworkClient own;
  ComputerOpponent computer(strength, 3);
  if (!server.start().ok || !own.connect("127.0.0.1", server.port(), "Du") || !computer.start(server.port())) {
    state.SkipWithError("no match server on loopback");
    return;
  }
  const std::optional<StartGameView> start = start_against(own, computer);
  if (!start) {
    state.SkipWithError("the computer never started a battle");
    return;
  }
  std::vector<double> frame_ms;
  int computer_pieces = 0;
  {
    Canvas canvas(bench.renderer.get());
    BattleSettings settings{"Du", computer.name(), std::string(start->pieces.begin(), start->pieces.end()),
                            BattleMode::Race, 50.0, 60.0, true, false, false};
    MultiplayerBattle battle(canvas, own, settings, {[] { return 1.0; }, nullptr, PlayLook{}, KeyBindings::standard(), bench_replays()});
    test::build_settled_tower(battle.engine(), TOWER_PIECES, 40);
    auto one_frame = [&] {
      clock::advance_ms(16);
      test::keep_effects_busy(battle.effects(), EFFECT_ITEMS);
      (void)battle.frame();
    };
    frame_ms = timed_frames(state, one_frame);
    if (const auto snapshot = own.opponent_snapshot()) computer_pieces = snapshot->blocks_count;
  }
  report_slowest(state, frame_ms);
  state.counters["computer_pieces"] = computer_pieces;
  state.SetLabel(bench.renderer_name);
}

}  // namespace

int main(int argc, char** argv) {
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  TTF_Init();
  clock::set_ticks_ms(0);
  frames::set_frame_cap(false);
  frames::set_frame_hook([](Canvas& canvas, std::uint64_t) { (void)canvas.read_pixel(0, 0); });
  struct Case {
    const char* name;
    int w, h;
    bool largest_opponent;
  };
  for (const Case& c : {Case{"BattleFrame", 1280, 860, false}, Case{"BattleFrame", 2560, 1440, false},
                        Case{"BattleFrameLargestOpponent", 1280, 860, true}}) {
    const std::string name = std::string(c.name) + "/" + std::to_string(c.w) + "x" + std::to_string(c.h);
    benchmark::RegisterBenchmark(name.c_str(), BM_BattleFrame, c.w, c.h, c.largest_opponent)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->MinTime(0.5)
        // Wall time: under OpenGL the drawing runs on the driver's threads.
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("CouchBattleFrame/1280x860", BM_CouchBattleFrame)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->MinTime(0.5)
      ->UseRealTime();
  for (ComputerStrength strength : COMPUTER_STRENGTHS) {
    const std::string name = "BattleFrameAgainstComputer/" + std::string(strength_name(strength)) + "/1280x860";
    benchmark::RegisterBenchmark(name.c_str(), BM_BattleFrameAgainstComputer, strength)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        // 5 to 10 s of uncapped frames per repetition: the computer takes a piece
        // every 2 to 3 s of wall time, so each repetition sees it think a few times.
        ->Iterations(5000)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TTF_Quit();
  SDL_Quit();
  return 0;
}
