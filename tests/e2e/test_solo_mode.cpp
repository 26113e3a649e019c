// The solo screen end to end: the real run_solo_mode on a headless window, driven
// by scripted input with the frame cap off, on a SQLite database in a temporary
// folder. The game clock moves 17 ms per frame, so the run is the same every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/banner_layout.h"
#include "core/clock.h"
#include "core/replay_store.h"
#include "core/solo_replay.h"
#include "data/database.h"
#include "game/solo_mode.h"
#include "render/frame_runner.h"
#include "ui/game_server_services.h"
#include "support/scripted_tower.h"
#include "support/sdl_window.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

constexpr std::uint64_t FRAME_MS = 17;
constexpr const char* PLAYER = "Turmbauer";

// What the screen showed in one frame.
struct Seen {
  bool done = false;
  int lives = 0;
  int score = 0;
  int pieces = 0;
  double verified_height = 0.0;
  double hold_timer = 0.0;
  bool paused = false;
  double piece_timer = 0.0;   // s
  double first_piece_y = 0.0; // world px, centre of the first piece dropped (0: none yet)
};

SDL_Event key_event(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event window_event(SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(what);
  return e;
}

SDL_Event gamepad_button(Uint8 button) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = button;
  e.cbutton.state = SDL_PRESSED;
  return e;
}

SDL_Event wheel_event(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return e;
}

std::filesystem::path artifact(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts";
  std::filesystem::create_directories(dir);
  return dir / name;
}

bool same(Color a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class SoloModeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    ASSERT_TRUE(database.register_account(PLAYER, "geheim123").ok);
    clock::set_ticks_ms(10'000);
  }

  // Runs the screen with the script to its end; one entry per frame shown.
  // on_frame sees each entry as it is taken (its index is the frame's number).
  // records: where results go (none: `database`).
  std::vector<Seen> play(const frames::ScriptedInput& script,
                         const std::function<void(const std::vector<Seen>&)>& on_frame = {},
                         PlayerServices* records = nullptr) {
    frames::set_scripted_input(script);
    std::vector<Seen> seen;
    SoloModeOptions options;
    options.database = &database;
    options.services = records;
    options.pieces = test::cycling_pieces("O");  // square pieces stack straight
    options.replay_folder = replays();
    run_solo_mode(win.canvas(), PLAYER, options, [&](const SoloMode& mode) {
      const SoloRules& r = mode.rules();
      const auto& blocks = mode.engine().placed_blocks();
      seen.push_back({r.done, r.lives, r.score, r.pieces_placed, r.verified_height, r.hud_hold_timer(), mode.paused(),
                      r.control.piece_timer, blocks.empty() ? 0.0 : blocks.front()->position().y});
      if (on_frame) on_frame(seen);
      clock::advance_ms(FRAME_MS);
    });
    return seen;
  }

  int games_played() { return database.get_account(PLAYER).value_or(AccountRecord{}).games_played; }

  std::string replays() const { return dir.file("replays"); }

  // The folder's replays, each played back to its end: their final state.
  std::vector<ReplayResult> played_back() const {
    std::vector<ReplayResult> out;
    for (const std::string& name : list_replays(replays())) {
      const ReplayReadResult read = read_replay_file(replays() + "/" + name);
      EXPECT_TRUE(read.file) << read.message;
      if (!read.file) continue;
      SoloReplayPlayer player(*read.file);
      while (player.status() == ReplayStatus::Playing) player.step();
      EXPECT_EQ(player.status(), ReplayStatus::Ended) << name;
      const SoloRules& r = player.rules();
      out.push_back({r.done, r.score, r.verified_height, r.pieces_placed});
      EXPECT_EQ(out.back(), read.file->header.result) << name;
    }
    return out;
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

// Index of the first frame matching, or -1.
template <class Pred>
int first_frame(const std::vector<Seen>& seen, Pred pred, int from = 0) {
  for (int i = from; i < static_cast<int>(seen.size()); ++i) {
    if (pred(seen[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

}  // namespace

TEST_F(SoloModeRun, BuildsBanksLosesThreePiecesSavesOnceRestartsAndLeaves) {
  constexpr int RESTART_FRAME = 1100, PAUSE_FRAME = 1150, LEAVE_FRAME = 1160;
  frames::ScriptedInput script;
  // Build: four squares at the plate's centre, dropped by click, then three seconds
  // of holding still. A wheel notch and R turn the ghost on the way.
  script.mouse_move(5, 640, 400);
  for (int f : {10, 70, 130, 190}) script.click(static_cast<std::uint64_t>(f), 640, 400);
  script.at(100, wheel_event(1)).key(160, SDLK_r);
  // Steer to the right edge with the arrow key held, then drop three squares off
  // the plate with Space.
  script.at(420, key_event(SDL_KEYDOWN, SDLK_RIGHT)).at(460, key_event(SDL_KEYUP, SDLK_RIGHT));
  for (int f : {480, 540, 600}) script.key(static_cast<std::uint64_t>(f), SDLK_SPACE);
  // Escape pauses the fresh game; the pause card's "Beenden" leaves it.
  const layout::ChoiceCardLayout pause_card = layout::choice_card_layout(1280, 860, 1.0);
  script.key(RESTART_FRAME, SDLK_SPACE).key(PAUSE_FRAME, SDLK_ESCAPE);
  script.click(LEAVE_FRAME, pause_card.right_button.center_x(), pause_card.right_button.center_y());

  frames::set_frame_hook([&](Canvas& canvas, std::uint64_t) {
    const std::uint64_t f = frames::scripted_frame() - 1;  // the frame being shown
    if (f == 300) {
      EXPECT_TRUE(canvas.save_png(artifact("solo_midgame.png").string()));
    }
    if (f == 1000) {
      EXPECT_TRUE(canvas.save_png(artifact("solo_game_over.png").string()));
      // The banner lies on top of everything: face, border and shadow of the card.
      const layout::BannerLayout l = layout::solo_banner_layout(1280, 860, 1.0);
      EXPECT_TRUE(same(canvas.read_pixel(l.card.x + 20, l.card.y + 60), PANEL_BG));
      EXPECT_TRUE(same(canvas.read_pixel(l.card.x, l.card.center_y()), DANGER_COLOR));
      EXPECT_TRUE(same(canvas.read_pixel(l.card.right() + 3, l.card.center_y()), layout::BANNER_CARD_SHADOW_COLOR));
    }
  });
  const std::vector<Seen> seen = play(script);

  // Paused by Escape, left by "Beenden", after that very frame.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(LEAVE_FRAME + 1));
  EXPECT_FALSE(seen[PAUSE_FRAME - 1].paused);
  EXPECT_TRUE(seen[PAUSE_FRAME].paused);
  const int banked = first_frame(seen, [](const Seen& s) { return s.verified_height > 0.0; });
  ASSERT_GE(banked, 0) << "no height was ever stabilised";
  EXPECT_LT(banked, 420);
  const Seen at_bank = seen[static_cast<std::size_t>(banked)];
  EXPECT_GT(at_bank.verified_height, 7.0);  // four squares, two blocks each
  EXPECT_EQ(at_bank.pieces, 4);
  EXPECT_EQ(at_bank.score, 4 * 35 + static_cast<int>(at_bank.verified_height * 120));
  EXPECT_GT(seen[300].hold_timer, 0.0);  // the hold banner was up in the mid-game picture

  // Three pieces lost one after another, the third ends the game.
  const int lost1 = first_frame(seen, [](const Seen& s) { return s.lives == 2; });
  const int lost2 = first_frame(seen, [](const Seen& s) { return s.lives == 1; });
  const int over = first_frame(seen, [](const Seen& s) { return s.done; });
  ASSERT_GT(lost1, 480);
  ASSERT_GT(lost2, lost1);
  ASSERT_GT(over, lost2);
  ASSERT_LT(over, 1000);
  const Seen final_game = seen[static_cast<std::size_t>(over)];
  EXPECT_EQ(final_game.lives, 0);
  EXPECT_EQ(final_game.pieces, 7);

  // Space on the banner restarts: a fresh game, which is left unfinished.
  EXPECT_TRUE(seen[RESTART_FRAME - 1].done);
  const Seen fresh = seen[RESTART_FRAME];
  EXPECT_FALSE(fresh.done);
  EXPECT_EQ(fresh.lives, 3);
  EXPECT_EQ(fresh.score, 0);
  EXPECT_EQ(fresh.pieces, 0);

  // Exactly one leaderboard row, with the finished game's result, and one game in
  // the account's statistics.
  const std::vector<HighscoreEntry> board = database.get_top_highscores(10);
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].player_name, PLAYER);
  EXPECT_EQ(board[0].mode, "Solo");
  EXPECT_EQ(board[0].score, final_game.score);
  EXPECT_EQ(board[0].blocks_placed, 7);
  EXPECT_NEAR(board[0].height_blocks, final_game.verified_height, 1e-6);
  EXPECT_EQ(games_played(), 1);

  // The finished game's replay plays back to exactly that result (pointer, wheel,
  // R, a held key, clicks and Space in it); the fresh game placed no piece and
  // left none. A player without a stored best has made one.
  EXPECT_EQ(played_back(), (std::vector<ReplayResult>{{true, final_game.score, final_game.verified_height, 7}}));
  ASSERT_EQ(list_replays(replays()).size(), 1u);
  EXPECT_TRUE(list_replays(replays())[0].ends_with("-best.wtr"));
}

TEST_F(SoloModeRun, BannerButtonsRestartAndReturnToTheMenu) {
  // Three squares dropped off the left edge at once end a game within a second.
  const layout::BannerLayout banner = layout::solo_banner_layout(1280, 860, 1.0);
  const int restart_x = banner.left_button.center_x(), menu_x = banner.right_button.center_x();
  const int buttons_y = banner.left_button.center_y();
  frames::ScriptedInput script;
  auto lose_a_game = [&](int start) {
    script.mouse_move(static_cast<std::uint64_t>(start), 0, 400);
    for (int k = 0; k < 3; ++k) script.click(static_cast<std::uint64_t>(start + 2 + 15 * k), 0, 400);
  };
  lose_a_game(5);
  script.click(300, restart_x, buttons_y);
  lose_a_game(310);
  script.click(600, menu_x, buttons_y);
  const std::vector<Seen> seen = play(script);

  ASSERT_EQ(seen.size(), 601u) << "the menu button did not end the screen";
  EXPECT_TRUE(seen[299].done);
  EXPECT_FALSE(seen[300].done);
  EXPECT_TRUE(seen[599].done);
  EXPECT_EQ(games_played(), 2);
  EXPECT_EQ(database.get_top_highscores(10).size(), 1u);
  // Each game its replay; the second starts with the ghost where the first left it.
  const std::vector<ReplayResult> games = played_back();
  ASSERT_EQ(games.size(), 2u);
  for (const ReplayResult& g : games) EXPECT_EQ(g, (ReplayResult{true, 105, 0.0, 3}));
}

// Space drops pieces and also starts a new game from the game-over card. A
// player still pressing Space when the game ends (here every frame, so one press
// lands in the very frame that ends it) sees the card: presses in its first half
// second do not count, nor does the gamepad's A there, nor a key held down past
// it; a fresh press afterwards does.
TEST_F(SoloModeRun, ResultCardTakesOnlyAFreshPressAfterItIsShown) {
  constexpr int FRESH = 50, LAST = 60;  // frames after the end
  frames::ScriptedInput mash;
  mash.mouse_move(5, 0, 400);  // the ghost at the plate's left edge: every piece falls off
  for (int f = 10; f < 1500; ++f) mash.key(static_cast<std::uint64_t>(f), SDLK_SPACE);
  mash.quit(1500);  // the game never ended: the checks below fail instead of a hang
  int over = -1;
  const auto on_frame = [&](const std::vector<Seen>& seen) {
    if (over >= 0 || !seen.back().done) return;
    over = static_cast<int>(seen.size()) - 1;
    SDL_Event repeat = key_event(SDL_KEYDOWN, SDLK_SPACE);
    repeat.key.repeat = 1;
    frames::ScriptedInput after;  // frame 0 is the one after the end
    after.key(0, SDLK_SPACE).key(10, SDLK_SPACE).at(15, gamepad_button(SDL_CONTROLLER_BUTTON_A));
    after.at(20, key_event(SDL_KEYDOWN, SDLK_SPACE)).at(40, repeat);          // held past the half second,
    after.at(42, key_event(SDL_KEYDOWN, SDLK_SPACE)).at(45, key_event(SDL_KEYUP, SDLK_SPACE));  // never let go
    after.key(FRESH, SDLK_SPACE).quit(LAST);
    frames::set_scripted_input(after);
  };
  const std::vector<Seen> seen = play(mash, on_frame);

  ASSERT_GE(over, 0) << "the game did not end, or its card was skipped in the frame it ended";
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(over + 1 + LAST + 1));
  const int fresh = over + 1 + FRESH;
  for (int f = over; f < fresh; ++f) {
    ASSERT_TRUE(seen[static_cast<std::size_t>(f)].done) << "card left " << f - over << " frames after the end";
  }
  EXPECT_FALSE(seen[static_cast<std::size_t>(fresh)].done);
  EXPECT_EQ(seen[static_cast<std::size_t>(fresh)].lives, 3);
  EXPECT_EQ(games_played(), 1);
}

// A result the player's records do not keep (here a game server that calls it
// a repeat) is said in red on the help bar of the game-over card; the next game
// shows the keys again.
TEST_F(SoloModeRun, AResultThatIsNotKeptIsSaidOnTheGameOverCard) {
  GameServerServices refusing([](const Message& request) {
    const std::string type = message_type(request);
    Message answer = type == msg::SIGN_IN ? Message{{"type", "SIGNED_IN"}, {"token", std::string(64, 'a')},
                                                    {"username", PLAYER}}
                     : type == "ACCOUNT" ? Message{{"type", "ACCOUNT"}, {"username", PLAYER}}
                                         : Message{{"type", "ERROR"}, {"msg", server_text::REPEATED_SCORE}};
    return GameServerAnswer{std::move(answer), {}, false};
  });
  ASSERT_TRUE(refusing.login_account(PLAYER, "geheim123").ok);
  const layout::HelpBarLayout bar = layout::help_bar_layout(1280, 860, 1.0);
  std::vector<bool> red;  // per frame: the help bar's text in the danger colour
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    bool any = false;
    for (int x = bar.bar.x; x < bar.bar.x + bar.bar.w && !any; ++x) {
      any = same(c.read_pixel(x, bar.bar.center_y()), DANGER_COLOR);
    }
    red.push_back(any);
  });
  frames::ScriptedInput script;
  script.mouse_move(5, 0, 400);
  for (int k = 0; k < 3; ++k) script.click(static_cast<std::uint64_t>(7 + 15 * k), 0, 400);  // off the edge
  const layout::BannerLayout banner = layout::solo_banner_layout(1280, 860, 1.0);
  script.click(300, banner.left_button.center_x(), banner.left_button.center_y()).quit(330);
  const std::vector<Seen> seen = play(script, {}, &refusing);
  frames::set_frame_hook({});

  ASSERT_GE(red.size(), 330u);
  ASSERT_TRUE(seen[250].done);
  EXPECT_FALSE(red[4]);
  EXPECT_TRUE(red[250]) << "no word on the help bar that the result was not kept";
  EXPECT_FALSE(seen[320].done);
  EXPECT_FALSE(red[320]);
}

TEST_F(SoloModeRun, ClosingTheWindowLeavesWithoutSaving) {
  frames::ScriptedInput script;
  script.click(10, 640, 400).quit(40);
  const std::vector<Seen> seen = play(script);
  EXPECT_EQ(seen.size(), 41u);
  EXPECT_EQ(seen.back().pieces, 1);
  EXPECT_EQ(games_played(), 0);
  EXPECT_TRUE(database.get_top_highscores(10).empty());
}

// P pauses: the falling piece, the piece timer and the hold stand still for many
// frames, clicks drop nothing, and the card is up; its "Weiter" continues. Losing
// the focus pauses as well, and the gamepad's Start button continues. Escape
// pauses too, and the keyboard leaves by the card: right to "Beenden", Return.
TEST_F(SoloModeRun, PauseFreezesPhysicsAndTimersUntilContinued) {
  constexpr int PAUSE = 20, CONTINUE = 140, FOCUS_LOST = 200, START = 320, ESCAPE = 340, LEAVE = 350;
  const layout::ChoiceCardLayout pause_card = layout::choice_card_layout(1280, 860, 1.0);
  frames::ScriptedInput script;
  script.mouse_move(5, 640, 400).click(10, 640, 400);
  script.key(PAUSE, SDLK_p).click(60, 640, 400);
  script.click(CONTINUE, pause_card.left_button.center_x(), pause_card.left_button.center_y());
  script.at(FOCUS_LOST, window_event(SDL_WINDOWEVENT_FOCUS_LOST)).click(240, 640, 400);
  script.at(START, gamepad_button(SDL_CONTROLLER_BUTTON_START));
  script.key(ESCAPE, SDLK_ESCAPE).key(345, SDLK_RIGHT).key(LEAVE, SDLK_RETURN);

  const layout::Rect card = pause_card.card;
  std::optional<Color> border_paused, border_playing;
  frames::set_frame_hook([&](Canvas& canvas, std::uint64_t) {
    const std::uint64_t f = frames::scripted_frame() - 1;
    if (f == 100) {
      EXPECT_TRUE(canvas.save_png(artifact("solo_paused.png").string()));
      border_paused = canvas.read_pixel(card.x, card.center_y());
    }
    if (f == 180) border_playing = canvas.read_pixel(card.x, card.center_y());
  });
  const std::vector<Seen> seen = play(script);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(LEAVE + 1));

  auto frame = [&](int f) { return seen[static_cast<std::size_t>(f)]; };
  // Paused from the frame of the key press on, until the frame of the next one.
  EXPECT_FALSE(frame(PAUSE - 1).paused);
  for (int f = PAUSE; f < CONTINUE; ++f) ASSERT_TRUE(frame(f).paused) << f;
  EXPECT_FALSE(frame(CONTINUE).paused);

  // The piece dropped at frame 10 was still falling when the game paused.
  const Seen at_pause = frame(PAUSE);
  ASSERT_GT(at_pause.first_piece_y, 0.0);
  EXPECT_NE(frame(PAUSE - 1).first_piece_y, at_pause.first_piece_y);
  for (int f = PAUSE + 1; f < CONTINUE; ++f) {
    ASSERT_EQ(frame(f).first_piece_y, at_pause.first_piece_y) << f;
    ASSERT_EQ(frame(f).piece_timer, at_pause.piece_timer) << f;
    ASSERT_EQ(frame(f).pieces, 1) << "a click dropped a piece while paused, frame " << f;
  }
  EXPECT_NE(frame(CONTINUE + 5).first_piece_y, at_pause.first_piece_y);  // it moves again
  EXPECT_LT(frame(CONTINUE + 5).piece_timer, at_pause.piece_timer);

  // Focus lost: paused mid-hold; the hold and the timer stand still, a click drops nothing.
  for (int f = FOCUS_LOST; f < START; ++f) ASSERT_TRUE(frame(f).paused) << f;
  const Seen at_focus_loss = frame(FOCUS_LOST);
  EXPECT_GT(at_focus_loss.hold_timer, 0.0);
  for (int f = FOCUS_LOST + 1; f < START; ++f) {
    ASSERT_EQ(frame(f).hold_timer, at_focus_loss.hold_timer) << f;
    ASSERT_EQ(frame(f).piece_timer, at_focus_loss.piece_timer) << f;
    ASSERT_EQ(frame(f).pieces, 1) << f;
  }
  EXPECT_FALSE(frame(START).paused);
  EXPECT_GT(frame(START + 5).hold_timer, at_focus_loss.hold_timer);
  EXPECT_FALSE(frame(ESCAPE - 1).paused);
  for (int f = ESCAPE; f <= LEAVE; ++f) ASSERT_TRUE(frame(f).paused) << f;

  // The card's border was up while paused and gone while playing.
  ASSERT_TRUE(border_paused && border_playing);
  EXPECT_TRUE(same(*border_paused, ACCENT_COLOR));
  EXPECT_FALSE(same(*border_playing, ACCENT_COLOR));
  EXPECT_EQ(games_played(), 0);
}
