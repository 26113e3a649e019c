// The replay screen end to end: a solo game played on the real screen, its
// replay opened from the game-over banner, and the screen's controls driven
// frame by frame on a headless window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/banner_layout.h"
#include "core/process.h"
#include "core/replay_store.h"
#include "core/tetris_shapes.h"
#include "data/database.h"
#include "game/replay_screen.h"
#include "game/solo_mode.h"
#include "render/frame_runner.h"
#include "support/scripted_tower.h"
#include "support/sdl_window.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

SDL_Event key_down(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event click_at(Uint32 type, const SDL_Rect& r) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = r.x + r.w / 2;
  e.button.y = r.y + r.h / 2;
  return e;
}

class ReplayScreenRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(win.ok()) << SDL_GetError(); }

  // Three squares thrown off the left edge end a game within a second; the
  // banner's replay button opens its replay, Escape closes it, "Hauptmenü" leaves.
  // The frames the replay screen showed: those the solo screen did not see.
  std::uint64_t play_and_watch() {
    const layout::BannerLayout banner = layout::solo_banner_layout(1280, 860, 1.0);
    const layout::Rect replay = layout::replay_button_below(banner);
    frames::ScriptedInput script;
    script.mouse_move(5, 0, 400);
    for (int k = 0; k < 3; ++k) script.click(static_cast<std::uint64_t>(7 + 15 * k), 0, 400);
    script.click(200, replay.center_x(), replay.center_y());
    script.key(230, SDLK_END).key(260, SDLK_ESCAPE);
    script.click(270, banner.right_button.center_x(), banner.right_button.center_y());
    frames::set_scripted_input(script);
    SoloModeOptions options;
    options.database = &database;
    options.pieces = test::cycling_pieces("O");
    options.replay_folder = folder();
    std::uint64_t solo_frames = 0;
    const std::uint64_t before = frames::frames_presented();
    run_solo_mode(win.canvas(), "Zuschauer", options, [&](const SoloMode&) { ++solo_frames; });
    return frames::frames_presented() - before - solo_frames;
  }

  std::string folder() const { return dir.file("replays"); }

  // Runs the solo screen to its end with the script; the observer sees every frame.
  void play(const frames::ScriptedInput& script, bool ghost, const std::function<void(const SoloMode&)>& observe) {
    frames::set_scripted_input(script);
    SoloModeOptions options;
    options.database = &database;
    options.pieces = test::cycling_pieces("O");
    options.replay_folder = folder();
    options.show_ghost = ghost;
    run_solo_mode(win.canvas(), "Zuschauer", options, observe);
  }

  test::TempDir dir;
  DatabaseManager database{[this] {
    DatabaseSettings s;
    s.sqlite_path = dir.file("wimzel_towers.db");
    s.key_file = key_file_paths(dir.path(), dir.path());
    return s;
  }()};
  test::TestWindow win{1280, 860};
  test::ScriptedFrames scripted_frames;
};

}  // namespace

TEST_F(ReplayScreenRun, OpensFromTheBannerAndItsControlsStepTheGame) {
  EXPECT_EQ(play_and_watch(), 60u) << "the replay screen ran from its button to Escape";
  const std::vector<std::string> saved = list_replays(folder());
  ASSERT_EQ(saved.size(), 1u);

  // The headless re-simulation confirms the recorded result, and tells a damaged copy.
  ProcessOptions options;
  options.timeout = std::chrono::seconds(20);
  const ProcessResult checked = run_process({WT_CHECK_REPLAY_BINARY, folder() + "/" + saved[0]}, options);
  EXPECT_TRUE(checked.ok()) << checked.output;
  EXPECT_NE(checked.output.find("Zuschauer, "), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("0.00 Blöcke, 105 Punkte, 3 Steine bis Frame"), std::string::npos) << checked.output;
  EXPECT_TRUE(checked.output.ends_with(": stimmt\n")) << checked.output;
  const std::string damaged = dir.file("kaputt.wtr");
  std::ofstream(damaged, std::ios::binary) << "WTRP";
  EXPECT_EQ(run_process({WT_CHECK_REPLAY_BINARY, damaged}, options).exit_code, 2);

  ReplayScreen screen(win.canvas(), folder() + "/" + saved[0], [] { return 1.0; }, folder());
  ASSERT_NE(screen.player(), nullptr) << screen.message();
  const SoloReplayPlayer& p = *screen.player();
  const auto frame = [&](std::vector<SDL_Event> events = {}) { return screen.frame(events); };
  frame();
  EXPECT_EQ(p.frame(), 1u);
  frame({key_down(SDLK_4)});
  EXPECT_EQ(p.frame(), 5u);
  frame({key_down(SDLK_1)});  // half speed: a frame of the game every other frame shown
  frame();
  EXPECT_EQ(p.frame(), 6u);
  EXPECT_EQ(screen.speed(), 0.5);
  frame({key_down(SDLK_SPACE)});
  frame();
  EXPECT_TRUE(screen.paused());
  EXPECT_EQ(p.frame(), 6u);
  EXPECT_TRUE(win.canvas().save_png(
      (std::filesystem::current_path() / "test-artifacts" / "replay_screen.png").string()));

  const SDL_Rect to_end = screen.button(layout::ReplayControl::ToEnd).rect;
  frame({click_at(SDL_MOUSEBUTTONDOWN, to_end), click_at(SDL_MOUSEBUTTONUP, to_end)});
  EXPECT_EQ(p.status(), ReplayStatus::Ended);
  EXPECT_EQ(p.frame(), p.total_frames());
  EXPECT_TRUE(p.rules().done);
  EXPECT_EQ(p.rules().lives, 0);

  frame({key_down(SDLK_r), key_down(SDLK_2)});
  EXPECT_EQ(p.frame(), 1u) << "from the start, playing at 1x";
  EXPECT_FALSE(screen.paused());
  EXPECT_TRUE(screen.message().empty());
  // Kept for good: renamed to its pinned name in the folder, which never removes it.
  const SDL_Rect pin = screen.button(layout::ReplayControl::Pin).rect;
  frame({click_at(SDL_MOUSEBUTTONDOWN, pin)});
  EXPECT_TRUE(screen.path().ends_with("-pin.wtr")) << screen.path() << " " << screen.feedback();
  EXPECT_EQ(list_replays(folder()), std::vector<std::string>{std::filesystem::path(screen.path()).filename().string()});
  EXPECT_EQ(screen.feedback(), "Diese Wiederholung wird behalten.");
  const SDL_Rect close = screen.button(layout::ReplayControl::Close).rect;
  EXPECT_FALSE(frame({click_at(SDL_MOUSEBUTTONDOWN, close)}));
}

// The best game so far plays along behind the next one, faint, frame for frame.
TEST_F(ReplayScreenRun, TheGhostOfTheBestGameBuildsAlongAtTheSameMoment) {
  const layout::BannerLayout banner = layout::solo_banner_layout(1280, 860, 1.0);
  const auto leave = [&](frames::ScriptedInput& s, std::uint64_t f) {
    s.click(f, banner.right_button.center_x(), banner.right_button.center_y());
  };
  // Four squares at the centre, held, then three thrown off the left edge.
  frames::ScriptedInput best;
  best.mouse_move(5, 640, 400);
  for (int f : {10, 70, 130, 190}) best.click(static_cast<std::uint64_t>(f), 640, 400);
  best.mouse_move(420, 0, 400);
  for (int f : {430, 445, 460}) best.click(static_cast<std::uint64_t>(f), 0, 400);
  leave(best, 700);
  std::vector<std::vector<PieceState>> recorded;
  play(best, false, [&](const SoloMode& m) { recorded.push_back(m.engine().piece_states()); });
  ASSERT_EQ(list_replays(folder()).size(), 1u);
  ASSERT_TRUE(list_replays(folder())[0].ends_with("-best.wtr"));

  // The next game throws its pieces away at once; the ghost's tower stands.
  frames::ScriptedInput next;
  next.mouse_move(5, 0, 400);
  for (int k = 0; k < 3; ++k) next.click(static_cast<std::uint64_t>(7 + 15 * k), 0, 400);
  leave(next, 400);
  std::size_t frame = 0, compared = 0;
  play(next, true, [&](const SoloMode& m) {
    const SoloReplayPlayer* ghost = m.ghost();
    ASSERT_NE(ghost, nullptr) << "frame " << frame;
    EXPECT_EQ(ghost->frame(), std::min<std::size_t>(frame + 1, ghost->total_frames())) << frame;
    if (frame < recorded.size() && ghost->status() == ReplayStatus::Playing) {
      const std::vector<PieceState> now = ghost->engine().piece_states();
      ASSERT_EQ(now.size(), recorded[frame].size()) << frame;
      for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].position.x, recorded[frame][i].position.x) << frame;
        EXPECT_EQ(now[i].position.y, recorded[frame][i].position.y) << frame;
      }
      ++compared;
    }
    if (frame == 300) {
      // Drawn faint at the plate's centre, where this game has no piece: neither
      // the background nor a solid square.
      const Color seen = win.canvas().read_pixel(622, 690);
      EXPECT_NE(seen, Color(BG_COLOR)) << "the ghost's tower is drawn";
      EXPECT_NE(seen, Color(pastel_color('O')));
      EXPECT_TRUE(win.canvas().save_png(
          (std::filesystem::current_path() / "test-artifacts" / "solo_ghost.png").string()));
    }
    ++frame;
  });
  EXPECT_GT(compared, 300u);
}

TEST_F(ReplayScreenRun, AFileThatCannotBeShownGivesItsMessageOnACard) {
  const std::string path = dir.file("kaputt.wtr");
  std::ofstream(path, std::ios::binary) << "WTRP\x01\x00 nur Unsinn";
  ReplayScreen screen(win.canvas(), path, [] { return 1.0; });
  EXPECT_EQ(screen.player(), nullptr);
  EXPECT_EQ(screen.message(), "Die Wiederholung ist beschädigt und kann nicht abgespielt werden.");
  EXPECT_TRUE(screen.frame({}));
  EXPECT_TRUE(screen.frame(std::vector<SDL_Event>{key_down(SDLK_END), key_down(SDLK_SPACE)}));
  // The card lies over the middle of the window.
  const layout::Rect card = layout::replay_layout(1280, 860, 1.0).message_card;
  EXPECT_EQ(win.canvas().read_pixel(card.x + 30, card.y + 8), Color(PANEL_BG));
  EXPECT_FALSE(screen.frame(std::vector<SDL_Event>{key_down(SDLK_ESCAPE)}));
}

// A battle's replay in the two-tower look: the own tower built again by the
// rules on the left, the opponent's recorded snapshots standing on the right.
TEST_F(ReplayScreenRun, ABattleShowsBothTowersAndEndsWithItsRecordedResult) {
  BattleSettings settings;
  settings.player_name = "Anna";
  settings.opponent_name = "Bert";
  settings.piece_sequence = "OOOO";
  settings.record_match = false;
  TowerPhysicsEngine engine;
  EngineTower tower(engine);
  BattleRules rules(settings);
  BattleReplayRecorder recorder;
  recorder.start(rules.settings, "2027-01-04 17:30");
  StateUpdate opponent{"Bert", 1.0, 2, false, false, 0.0, {{0.0, 680.0, 0.0, 'O', 0, 1.0, 1.0},
                                                          {0.0, 620.0, 0.0, 'O', 0, 1.0, 1.0}}};
  for (int f = 0; f < 150; ++f) {
    const std::optional<StateUpdate> seen = f >= 30 ? std::optional(opponent) : std::nullopt;
    const std::vector<BattleMessage> messages =
        f == 120 ? std::vector<BattleMessage>{OpponentDisconnected{}} : std::vector<BattleMessage>{};
    recorder.begin_frame({}, seen, messages);
    engine.step(FRAME_DT);
    rules.begin_frame(tower, {}, seen, messages);
    if (f == 5 || f == 60) {
      recorder.drop();
      rules.request_drop(tower);
    }
    (void)rules.end_frame(tower);
    recorder.end_frame(engine, rules);
  }
  const std::optional<std::string> path =
      save_replay(folder(), *recorder.finish(rules), false, 1'800'000'000);
  ASSERT_TRUE(path);

  ReplayScreen screen(win.canvas(), *path, [] { return 1.0; }, folder());
  ASSERT_NE(screen.battle(), nullptr) << screen.message();
  EXPECT_EQ(screen.player(), nullptr);
  // The opponent's side, right of the window's centre, before and after its snapshot.
  const auto opponent_side = [&] {
    std::vector<Color> seen;
    for (int y = 380; y < 700; y += 8) {
      for (int x = 700; x < 1000; x += 8) seen.push_back(win.canvas().read_pixel(x, y));
    }
    return seen;
  };
  screen.frame({});
  const std::vector<Color> empty = opponent_side();
  for (int f = 0; f < 40; ++f) screen.frame({});
  EXPECT_NE(opponent_side(), empty) << "the opponent's tower is drawn from its snapshot";
  EXPECT_TRUE(win.canvas().save_png(
      (std::filesystem::current_path() / "test-artifacts" / "replay_battle.png").string()));
  screen.frame(std::vector<SDL_Event>{key_down(SDLK_END)});
  const BattleReplayPlayer& p = *screen.battle();
  EXPECT_EQ(p.status(), ReplayStatus::Ended) << screen.message();
  EXPECT_TRUE(p.rules().won) << "the opponent left";
  EXPECT_EQ(p.rules().pieces_placed, 2);
  EXPECT_TRUE(screen.message().empty());
}
