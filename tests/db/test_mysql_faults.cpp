// The shared MariaDB server crashing under the running game: in the main menu and
// in the middle of a solo game whose result is about to be saved. The game never
// waits longer than one connect attempt, keeps what it holds locally, and finds
// the server again once it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/banner_layout.h"
#include "core/clock.h"
#include "db_support.h"
#include "display/display_manager.h"
#include "game/solo_mode.h"
#include "render/frame_runner.h"
#include "support/scripted_tower.h"
#include "support/sdl_window.h"
#include "ui/layout.h"
#include "ui/menu.h"
#include "ui/session.h"

using namespace wt;
using Clock = std::chrono::steady_clock;

namespace {

// Longest time one database operation may hold a frame: a connect attempt to the
// one host these tests name, plus room for a slow machine.
constexpr auto LONGEST_FRAME = std::chrono::seconds(MYSQL_CONNECT_TIMEOUT_S + 5);

SDL_Point centre(const SDL_Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

class MysqlFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    db = std::make_unique<DatabaseManager>(test::mysql_settings(server.info(), server.info().database, dir.path()));
    ASSERT_EQ(db->backend(), Backend::MySQL);
    ASSERT_TRUE(db->register_account("Anna", "geheim").ok);
  }

  test::PrivateMariadb server;
  test::TempDir dir;
  test::TestWindow win{1280, 860};
  test::ScriptedFrames scripted_frames;
  std::unique_ptr<DatabaseManager> db;
};

}  // namespace

TEST_F(MysqlFaults, SoloResultDuringACrashIsNotSavedAndTheNextGameIsOnceTheServerIsBack) {
  constexpr int KILL_FRAME = 3, RESTART_FRAME = 200, RESTART_GAME = 300, LEAVE = 600;
  const layout::BannerLayout banner = layout::solo_banner_layout(1280, 860, 1.0);
  frames::ScriptedInput script;
  // Three squares off the plate's left edge end a game within a second.
  auto lose_a_game = [&](int start) {
    script.mouse_move(static_cast<std::uint64_t>(start), 0, 400);
    for (int k = 0; k < 3; ++k) script.click(static_cast<std::uint64_t>(start + 2 + 15 * k), 0, 400);
  };
  lose_a_game(5);
  script.click(RESTART_GAME, banner.left_button.center_x(), banner.left_button.center_y());
  lose_a_game(RESTART_GAME + 10);
  script.click(LEAVE, banner.right_button.center_x(), banner.right_button.center_y());
  frames::set_scripted_input(script);
  clock::set_ticks_ms(10'000);

  struct Seen {
    bool done;
    int score;
  };
  std::vector<Seen> seen;
  Clock::duration longest_frame{};
  std::optional<Clock::time_point> frame_start;
  SoloModeOptions options;
  options.database = db.get();
  options.pieces = test::cycling_pieces("O");
  run_solo_mode(win.canvas(), "Anna", options, [&](const SoloMode& mode) {
    if (frame_start) longest_frame = std::max(longest_frame, Clock::now() - *frame_start);
    seen.push_back({mode.rules().done, mode.rules().score});
    const int f = static_cast<int>(seen.size()) - 1;
    if (f == KILL_FRAME) {
      EXPECT_TRUE(server.kill());
    }
    if (f == RESTART_FRAME) {
      EXPECT_TRUE(server.restart());
    }
    clock::advance_ms(17);
    frame_start = Clock::now();  // the test's own work above is not the game's
  });

  ASSERT_EQ(seen.size(), static_cast<std::size_t>(LEAVE + 1));
  EXPECT_LT(longest_frame, LONGEST_FRAME);
  // Both games ended with a score on the banner; the first one's stayed on screen
  // although it could not be saved.
  ASSERT_TRUE(seen[RESTART_GAME - 1].done);
  ASSERT_TRUE(seen[LEAVE - 1].done);
  EXPECT_GT(seen[RESTART_GAME - 1].score, 0);
  EXPECT_FALSE(seen[RESTART_GAME].done);

  // Only the second game reached the server: one row, one game played.
  const std::vector<HighscoreEntry> board = db->get_top_highscores(10);
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].score, seen[LEAVE - 1].score);
  ASSERT_TRUE(db->get_account("Anna"));
  EXPECT_EQ(db->get_account("Anna")->games_played, 1);
}

TEST_F(MysqlFaults, MainMenuSurvivesACrashAndFindsTheServerAgain) {
  ASSERT_TRUE(db->save_highscore("Anna", 500, 4.0, 8));
  ASSERT_TRUE(session::save_name(dir.path(), "Anna"));
  MainMenu menu(win.canvas(), *db, dir.path(), dir.path());
  menu.player_name = "Anna";

  const MainMenuLayout l = main_menu_layout(1280, 860, display_mgr().get_ui_scale());
  const SDL_Point board = centre(l.buttons[2]), solo = centre(l.buttons[0]);
  frames::ScriptedInput in;
  // The leaderboard opened with the server down, then again once it is back.
  in.click(3, board.x, board.y).key(6, SDLK_ESCAPE);
  in.click(10, board.x, board.y).key(13, SDLK_ESCAPE);
  in.click(16, solo.x, solo.y);
  frames::set_scripted_input(in);
  Clock::duration longest_frame{};
  std::optional<Clock::time_point> frame_start;
  frames::set_frame_hook([&](Canvas&, std::uint64_t frame) {
    if (frame_start) longest_frame = std::max(longest_frame, Clock::now() - *frame_start);
    if (frame == 1) {
      EXPECT_TRUE(server.kill());
    }
    if (frame == 8) {
      EXPECT_TRUE(server.restart());
    }
    frame_start = Clock::now();
  });

  const MenuResult r = menu.run();
  EXPECT_EQ(r.action, MenuAction::Solo);
  EXPECT_EQ(r.player_name, "Anna");
  EXPECT_LT(longest_frame, LONGEST_FRAME);
  // Nothing local was lost, and the same manager reaches the server again.
  EXPECT_EQ(session::load_name(dir.path(), dir.path()), "Anna");
  const std::vector<HighscoreEntry> rows = db->get_top_highscores(10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].score, 500);
}
