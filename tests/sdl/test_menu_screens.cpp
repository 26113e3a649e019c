// The menu screens themselves, headless, driven by scripted input through the
// shared frame runner: sign-in with the session file, sign-out, the modal
// dialogs on the settable clock, the way back from the leaderboard, and the
// waiting room when its room goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "core/clock.h"
#include "core/replay_store.h"
#include "data/database.h"
#include "display/display_manager.h"
#include "display/game_controllers.h"
#include "net/client.h"
#include "net/game_server_protocol.h"
#include "net/net_fixtures.h"
#include "net/server.h"
#include "render/frame_runner.h"
#include "support/half_open.h"
#include "support/net_scenes.h"
#include "support/sdl_window.h"
#include "support/temp_dir.h"
#include "ui/focus.h"
#include "ui/game_server_services.h"
#include "ui/layout.h"
#include "ui/leaderboard.h"
#include "ui/lobby.h"
#include "ui/lobby_layout.h"
#include "ui/main_menu_host.h"
#include "ui/menu.h"
#include "ui/session.h"
#include "ui/waiting_room.h"
#include "support/test_helpers.h"
#include "tools/virtual_pad.h"

using namespace wt;
namespace fs = std::filesystem;

namespace {

constexpr int W = 1000, H = 700;

using test::centre;

SDL_Event pad_event(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = button;
  e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// A gamepad button tapped at `frame`: down, and up in the same frame.
frames::ScriptedInput& tap(frames::ScriptedInput& in, std::uint64_t frame, Uint8 button) {
  in.at(frame, pad_event(SDL_CONTROLLERBUTTONDOWN, button));
  return in.at(frame, pad_event(SDL_CONTROLLERBUTTONUP, button));
}

SDL_Event left_stick_y(Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  e.caxis.value = value;
  return e;
}

SDL_Event mouse_button(Uint32 type, SDL_Point p) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = p.x;
  e.button.y = p.y;
  return e;
}

class MenuScreens : public ::testing::Test {
 protected:
  test::TempDir data, base;
  test::TestWindow win{W, H};
  std::unique_ptr<DatabaseManager> database;
  std::unique_ptr<MainMenu> menu;

  void SetUp() override {
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    frames::set_frame_cap(false);
    DatabaseSettings settings;
    settings.sqlite_path = data.file("wimzel_towers.db");
    settings.key_file = key_file_paths(data.path(), base.path());
    database = std::make_unique<DatabaseManager>(settings);
    menu = std::make_unique<MainMenu>(win.canvas(), *database, data.path(), base.path());
  }

  void TearDown() override {
    frames::clear_scripted_input();
    frames::set_frame_hook(nullptr);
    clock::set_ticks_ms(std::nullopt);
  }

  static double scale() { return display_mgr().get_ui_scale(); }
  static AuthLayout auth(bool registering) { return auth_layout(registering, W, H, scale()); }

  // Types the password into the sign-in form and submits it at `frame`.
  static frames::ScriptedInput& submit_password(frames::ScriptedInput& in, std::uint64_t frame,
                                                const std::string& password) {
    const AuthLayout l = auth(false);
    in.click(frame, centre(l.password).x, centre(l.password).y).text(frame, password);
    return in.click(frame, centre(l.submit).x, centre(l.submit).y);
  }
};

}  // namespace

// With a remembered name the typing starts in the password field, and Return
// submits the card.
TEST_F(MenuScreens, RememberedNameNeedsOnlyThePasswordAndTheStoredNameIsKept) {
  ASSERT_TRUE(database->register_account("Remy", "pw123").ok);
  // Remembered in another letter case: the account matches regardless, and the
  // game goes on under the stored name.
  ASSERT_TRUE(session::save_name(data.path(), "rEMY"));
  frames::set_scripted_input(frames::ScriptedInput{}.text(1, "pw123").key(2, SDLK_RETURN).quit(30));
  ASSERT_TRUE(menu->start_session());
  ASSERT_TRUE(menu->current_user.has_value());
  EXPECT_EQ(menu->current_user->username, "Remy");
  EXPECT_EQ(menu->player_name, "Remy");
  EXPECT_EQ(session::load_name(data.path(), base.path()), "Remy");
}

// A failed sign-in by Return shows its message and leaves the typing in the
// password field; the message goes as soon as the player edits the field again.
TEST_F(MenuScreens, StatusMessageGoesWhenTheFieldsAreEditedAgain) {
  ASSERT_TRUE(database->register_account("Remy", "pw123").ok);
  ASSERT_TRUE(session::save_name(data.path(), "Remy"));
  const AuthLayout l = auth(false);
  std::vector<bool> status_shown;  // per frame: the message's colour on its line
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    bool shown = false;
    for (int y = l.status_y - 6; y <= l.status_y + 6 && !shown; ++y) {
      for (int x = l.card.x; x < l.card.x + l.card.w && !shown; ++x) shown = c.read_pixel(x, y) == Color(DANGER_COLOR);
    }
    status_shown.push_back(shown);
  });
  frames::ScriptedInput in;
  in.text(1, "falsch").key(2, SDLK_RETURN);  // "Falsches Passwort!"
  in.key(5, SDLK_BACKSPACE);                 // edited: the message goes
  in.key(7, SDLK_a, KMOD_CTRL).text(7, "pw123").key(8, SDLK_RETURN).quit(30);
  frames::set_scripted_input(in);
  ASSERT_TRUE(menu->start_session());
  EXPECT_EQ(menu->player_name, "Remy");
  ASSERT_EQ(status_shown.size(), 8u);
  EXPECT_EQ(status_shown, (std::vector<bool>{false, false, true, true, true, false, false, false}));
}

TEST_F(MenuScreens, BrokenSessionFileOpensAnEmptyFormAndClosingTheWindowEndsIt) {
  ASSERT_TRUE(database->register_account("Remy", "pw123").ok);
  std::ofstream(data.file("session.json")) << "{\"username\": ";
  frames::ScriptedInput in;
  submit_password(in, 1, "pw123").quit(4);  // no name in the field: no sign-in
  frames::set_scripted_input(in);
  EXPECT_FALSE(menu->start_session());
  EXPECT_FALSE(menu->current_user.has_value());
}

TEST_F(MenuScreens, RegistrationInTheDialogSignsInAndRemembersTheName) {
  const AuthLayout reg = auth(true);
  const auto at = [](const SDL_Rect& r) { return centre(r); };
  frames::ScriptedInput in;
  in.click(1, at(auth(false).switch_button).x, at(auth(false).switch_button).y);
  in.click(2, at(reg.user).x, at(reg.user).y).text(2, "  Neuling ");
  in.click(2, at(reg.password).x, at(reg.password).y).text(2, "abc1");
  in.click(2, at(reg.confirm).x, at(reg.confirm).y).text(2, "abc1");
  in.key(3, SDLK_RETURN).quit(30);  // Return in the registration card submits it too
  frames::set_scripted_input(in);
  ASSERT_TRUE(menu->start_session());
  EXPECT_EQ(menu->player_name, "Neuling");
  EXPECT_EQ(session::load_name(data.path(), base.path()), "Neuling");
  EXPECT_TRUE(database->login_account("neuling", "abc1").ok);
}

TEST_F(MenuScreens, SignOutForgetsTheSessionInBothFolders) {
  ASSERT_TRUE(session::save_name(data.path(), "Remy"));
  ASSERT_TRUE(session::save_name(base.path(), "Remy"));
  menu->current_user = AccountRecord{"Remy", "pw", 0.0, 0, 0, 0};
  menu->player_name = "Remy";
  frames::set_scripted_input(frames::ScriptedInput{}.quit(0));  // the dialog opens; the window is closed
  EXPECT_FALSE(menu->_logout());
  EXPECT_FALSE(menu->current_user.has_value());
  EXPECT_EQ(menu->player_name, "Gast");
  EXPECT_FALSE(fs::exists(data.file("session.json")));
  EXPECT_FALSE(fs::exists(base.file("session.json")));
}

TEST_F(MenuScreens, InputDialogAnswers) {
  const InputDialogLayout l = input_dialog_layout(W, H, scale());
  // Return with a blank field confirms empty text (callers treat it as a cancel).
  frames::set_scripted_input(frames::ScriptedInput{}.key(0, SDLK_RETURN));
  EXPECT_EQ(menu->_prompt_input_dialog("Neuer Name", "   "), std::optional<std::string>(""));
  // The answer is trimmed; the field is focused from the start.
  frames::set_scripted_input(
      frames::ScriptedInput{}.text(0, " Turm ").click(1, centre(l.ok).x, centre(l.ok).y));
  EXPECT_EQ(menu->_prompt_input_dialog("Neuer Name", "  Mein"), std::optional<std::string>("Mein Turm"));
  // Escape, the cancel button and the window close give nothing; the program goes on.
  frames::set_scripted_input(frames::ScriptedInput{}.key(0, SDLK_ESCAPE));
  EXPECT_EQ(menu->_prompt_input_dialog("x"), std::nullopt);
  frames::set_scripted_input(frames::ScriptedInput{}.click(0, centre(l.cancel).x, centre(l.cancel).y));
  EXPECT_EQ(menu->_prompt_input_dialog("x", "abc"), std::nullopt);
  frames::set_scripted_input(frames::ScriptedInput{}.quit(0));
  EXPECT_EQ(menu->_prompt_input_dialog("x", "abc"), std::nullopt);
}

TEST_F(MenuScreens, PasswordInputShowsTheEyeToggleAndIsTrimmed) {
  const InputDialogLayout l = input_dialog_layout(W, H, scale());
  // A spot of the eye toggle's box left of its icon: the toggle's own fill on a
  // password field, the white of the focused box otherwise.
  const SDL_Point probe{l.field.x + l.field.w - 40 + 3, l.field.y + l.field.h / 2};
  Color seen;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) { seen = c.read_pixel(probe.x, probe.y); });
  const auto ask = [&](bool password) {
    frames::set_scripted_input(frames::ScriptedInput{}.text(0, "geheim ").key(1, SDLK_RETURN));
    return menu->_prompt_input_dialog("Neues Passwort", " ", password);
  };
  EXPECT_EQ(ask(true), std::optional<std::string>("geheim"));
  EXPECT_EQ(seen, Color(242, 246, 252));
  EXPECT_EQ(ask(false), std::optional<std::string>("geheim"));
  EXPECT_EQ(seen, Color(255, 255, 255));
}

class HoldDialog : public MenuScreens {
 protected:
  ConfirmDialogLayout l = confirm_dialog_layout(W, H, MenuScreens::scale());
  SDL_Point on_button = centre(l.hold);
  SDL_Point outside{5, 5};

  void SetUp() override {
    MenuScreens::SetUp();
    // Every frame takes 20 ms on the game clock.
    clock::set_ticks_ms(1000);
    frames::set_frame_hook([](Canvas&, std::uint64_t) { clock::advance_ms(20); });
  }

  // Runs the dialog; returns its answer and how many frames it showed.
  std::pair<bool, std::uint64_t> run(const frames::ScriptedInput& in) {
    frames::set_scripted_input(in);
    const std::uint64_t before = frames::frames_presented();
    const bool confirmed = menu->_prompt_confirm_dialog("Spiel deinstallieren?", "Wirklich?");
    return {confirmed, frames::frames_presented() - before};
  }
};

TEST_F(HoldDialog, AFullHoldConfirmsAfterTwoSeconds) {
  frames::ScriptedInput in;
  in.mouse_move(1, on_button.x, on_button.y).at(1, mouse_button(SDL_MOUSEBUTTONDOWN, on_button));
  // Held from the frame of the press: 100 frames of 20 ms.
  EXPECT_EQ(run(in), std::make_pair(true, std::uint64_t{100}));
}

TEST_F(HoldDialog, ALetGoHoldDrainsTwoAndAHalfTimesAsFastAndResumes) {
  frames::ScriptedInput in;
  in.mouse_move(1, on_button.x, on_button.y).at(1, mouse_button(SDL_MOUSEBUTTONDOWN, on_button));
  in.at(51, mouse_button(SDL_MOUSEBUTTONUP, on_button));    // 1.0 s held
  in.at(61, mouse_button(SDL_MOUSEBUTTONDOWN, on_button));  // 0.2 s let go: 0.5 s left
  // 1.5 s more from frame 61: the answer comes at frame 135, not 160.
  EXPECT_EQ(run(in), std::make_pair(true, std::uint64_t{135}));
}

TEST_F(HoldDialog, APressThatStartedElsewhereCountsOnceOverTheButton) {
  frames::ScriptedInput in;
  in.mouse_move(1, outside.x, outside.y).at(1, mouse_button(SDL_MOUSEBUTTONDOWN, outside));
  // 5 pixels of slack around the button count as over it.
  in.mouse_move(11, l.hold.x - 5, l.hold.y - 5);
  EXPECT_EQ(run(in), std::make_pair(true, std::uint64_t{110}));
}

// Without a mouse: Tab twice puts the focus on the red button, and A held there
// counts like the mouse button held over it; B cancels like Escape.
TEST_F(HoldDialog, TheGamepadsAHeldOnTheFocusedButtonConfirms) {
  frames::ScriptedInput in;
  in.key(1, SDLK_TAB).key(1, SDLK_TAB).at(2, pad_event(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
  EXPECT_EQ(run(in), std::make_pair(true, std::uint64_t{101}));
  frames::ScriptedInput back;
  tap(back, 4, SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(run(back), std::make_pair(false, std::uint64_t{4}));
}

TEST_F(HoldDialog, EscapeAndTheWindowCloseCancelEvenWhileHeld) {
  frames::ScriptedInput held;
  held.mouse_move(1, on_button.x, on_button.y).at(1, mouse_button(SDL_MOUSEBUTTONDOWN, on_button));
  frames::ScriptedInput escape = held;
  EXPECT_EQ(run(escape.key(60, SDLK_ESCAPE)), std::make_pair(false, std::uint64_t{60}));
  frames::ScriptedInput quit = held;
  EXPECT_EQ(run(quit.quit(60)), std::make_pair(false, std::uint64_t{60}));
  frames::ScriptedInput cancel;
  EXPECT_EQ(run(cancel.click(3, centre(l.cancel).x, centre(l.cancel).y)), std::make_pair(false, std::uint64_t{3}));
}

TEST_F(MenuScreens, LeaderboardClosesBackIntoTheMainMenu) {
  menu->player_name = "Remy";
  const MainMenuLayout l = main_menu_layout(W, H, scale());
  const SDL_Point board = centre(l.buttons[2]);
  const SDL_Point solo = centre(l.buttons[0]);
  frames::ScriptedInput in;
  in.click(2, board.x, board.y).quit(5);  // the window close only leaves the leaderboard
  in.click(8, board.x, board.y).key(10, SDLK_ESCAPE);
  in.click(12, solo.x, solo.y);
  frames::set_scripted_input(in);
  const MenuResult r = menu->run();
  EXPECT_EQ(r.action, MenuAction::Solo);
  EXPECT_EQ(r.player_name, "Remy");

  // In the main menu itself, Escape does nothing and the window close exits.
  const SDL_Point exit = centre(l.buttons[4]);
  frames::set_scripted_input(frames::ScriptedInput{}.key(0, SDLK_ESCAPE).quit(2));
  EXPECT_EQ(menu->run().action, MenuAction::Exit);
  frames::set_scripted_input(frames::ScriptedInput{}.click(1, exit.x, exit.y));
  EXPECT_EQ(menu->run().action, MenuAction::Exit);
}

// A leaderboard the game server could not give says why, not that nobody has
// played yet: the muted line on the empty list is as wide as the reason.
TEST_F(MenuScreens, ALeaderboardThatCouldNotBeReadSaysWhy) {
  GameServerServices unreachable(
      [](const Message&) { return GameServerAnswer{std::nullopt, "Spielserver nicht erreichbar.", true}; });
  MainMenu board(win.canvas(), unreachable, data.path(), base.path());
  const LeaderboardLayout l = leaderboard_layout(W, H, scale());
  int left = W, right = -1;  // where the line's muted pixels lie
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    for (int y = l.empty_text_y - 4; y <= l.empty_text_y + 4; ++y) {
      for (int x = l.card.x; x < l.card.x + l.card.w; ++x) {
        if (c.read_pixel(x, y) != Color(TEXT_MUTED)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  });
  frames::set_scripted_input(frames::ScriptedInput{}.key(3, SDLK_ESCAPE));
  board._show_leaderboard();
  frames::set_frame_hook({});
  const int reason_w = board.font_main.measure("Spielserver nicht erreichbar.").w;
  ASSERT_GT(right, left);
  EXPECT_NEAR(right - left, reason_w, 12);
  EXPECT_LT(reason_w + 40, board.font_main.measure(tr(LEADERBOARD_EMPTY)).w);
}

// Pixels of `area` unlike `background`: whether something is written there.
int ink(const Canvas& c, const SDL_Rect& area, Color background) {
  int count = 0;
  for (int y = area.y; y < area.y + area.h; y += 2) {
    for (int x = area.x; x < area.x + area.w; x += 2) count += c.read_pixel(x, y) == background ? 0 : 1;
  }
  return count;
}

// The "Duell-Wertung" tab: without a game server a German line instead of rows;
// with one, the server is asked once (in the background, however often the tab
// is opened) and its ratings fill the table; "Solo" brings the towers back.
TEST_F(MenuScreens, LeaderboardRatingsTabAsksTheGameServerOnce) {
  ASSERT_TRUE(database->save_highscore("Remy", 350, 7.3, 10, "Solo"));
  const LeaderboardLayout board = leaderboard_layout(W, H, scale());
  const SDL_Point open = centre(main_menu_layout(W, H, scale()).buttons[2]);
  const SDL_Point ratings = centre(board.ratings_tab), solo = centre(board.solo_tab);
  EXPECT_LT(board.solo_tab.x + board.solo_tab.w, board.close.x);
  EXPECT_GT(board.ratings_tab.x, board.close.x + board.close.w);
  EXPECT_GE(board.solo_tab.x, board.card.x);
  EXPECT_LE(board.ratings_tab.x + board.ratings_tab.w, board.card.x + board.card.w);
  // Place and name of the first row, and the line where the empty table says why.
  const int row_h = static_cast<int>(30 * board.c);
  const SDL_Rect first_row{board.column_x[0], board.row_top(0), board.column_x[2] - board.column_x[0], row_h};
  const SDL_Rect reason_line{board.divider_left, board.empty_text_y - row_h / 2, board.divider_right - board.divider_left,
                             row_h};
  // Per frame: ink in the first row and on the reason's line.
  std::vector<std::pair<int, int>> seen;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    const Color card = c.read_pixel(board.column_x[0] - static_cast<int>(10 * board.c), board.row_top(0) + row_h / 2);
    seen.emplace_back(ink(c, first_row, card), ink(c, reason_line, card));
  });
  const auto visit = [&](int last_frame) {
    frames::ScriptedInput in;
    in.click(2, open.x, open.y).click(5, ratings.x, ratings.y).click(40, solo.x, solo.y);
    in.click(45, ratings.x, ratings.y).key(last_frame, SDLK_ESCAPE).quit(last_frame + 2);
    frames::set_scripted_input(in);
    seen.clear();
    EXPECT_EQ(menu->run().action, MenuAction::Exit);
  };

  ASSERT_FALSE(menu->ask_server);  // the tests configure no game server
  visit(60);
  ASSERT_GE(seen.size(), 60u);
  // seen[i] is the frame after input frame i.
  EXPECT_GT(seen[3].first, 0) << "the solo towers first";
  EXPECT_EQ(seen[20].first, 0) << "no rows without a game server";
  EXPECT_GT(seen[20].second, 0) << "but the line that says why";
  EXPECT_GT(seen[41].first, 0) << "the solo tab shows the towers again";

  std::atomic<int> asked{0};
  std::atomic<bool> answered{false};
  Message query;
  menu->ask_server = [&](const Message& request) {
    query = request;
    ++asked;
    GameServerAnswer answer{make_ratings_answer({{"Lea", 1712, 60, 14, false}}), "", false};
    answered = true;
    return answer;
  };
  // Frames go on while the question is out; the answer shows within a few frames of coming.
  visit(400);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(query, make_ratings_query(RATING_BOARD_ROWS));
  ASSERT_TRUE(answered);
  ASSERT_GE(seen.size(), 400u);
  EXPECT_TRUE(std::any_of(seen.begin() + 45, seen.end(), [](const auto& f) { return f.first > 0 && f.second == 0; }))
      << "a row, and no line of a reason";
}

// A leaderboard row with a replay on this machine offers it ("Wiederholung
// ansehen", a play icon right of the date); a row without one offers nothing.
TEST_F(MenuScreens, LeaderboardOpensTheReplayOfARow) {
  ASSERT_TRUE(database->save_highscore("Remy", 350, 7.3, 10, "Solo"));
  ASSERT_TRUE(database->save_highscore("Lea", 200, 5.0, 8, "Solo"));
  ReplayFile remy;
  remy.header.player = "Remy";
  remy.header.pieces = "OT";
  remy.header.frames = 1;
  remy.header.result = {true, 350, 7.3, 10};
  remy.input = std::string("\x01\x01", 2);
  const std::optional<std::string> path = save_replay(data.file("replays"), remy, true, 1'800'000'000);
  ASSERT_TRUE(path);
  menu->replay_folder = data.file("replays");
  std::vector<std::string> shown;
  menu->show_replay = [&](const std::string& p) { shown.push_back(p); };

  const LeaderboardLayout board = leaderboard_layout(W, H, scale());
  const SDL_Rect first = board.replay_button(0), second = board.replay_button(1);
  EXPECT_GT(first.x, board.column_x[5] + static_cast<int>(96 * board.c)) << "clear of the date";
  EXPECT_LE(first.x + first.w, board.card.x + board.card.w);
  EXPECT_LT(board.replay_hint_y, board.close.y);
  const SDL_Point open = centre(main_menu_layout(W, H, scale()).buttons[2]);
  frames::ScriptedInput in;
  in.click(2, open.x, open.y);
  in.click(5, first.x + first.w / 2, first.y + first.h / 2).click(7, second.x + second.w / 2, second.y + second.h / 2);
  in.key(9, SDLK_ESCAPE).quit(11);
  frames::set_scripted_input(in);
  EXPECT_EQ(menu->run().action, MenuAction::Exit);
  EXPECT_EQ(shown, std::vector<std::string>{*path});
}

// No mouse: the sign-in by keyboard alone (Tab between the fields, Return on
// the submit button), then the main menu by gamepad alone (D-pad and stick move
// the focus ring, A opens the leaderboard, B leaves it, A on "Spiel Beenden").
TEST_F(MenuScreens, SignInByKeyboardAndMainMenuByGamepadWithoutAMouse) {
  GameControllers pads;  // turns the stick into D-pad presses, as in the game
  frames::use_game_controllers(&pads);
  ASSERT_TRUE(database->register_account("Remy", "pw123").ok);

  frames::ScriptedInput sign_in;
  sign_in.key(1, SDLK_TAB).text(2, "Remy").key(3, SDLK_TAB).text(4, "pw123");
  sign_in.key(5, SDLK_TAB).key(6, SDLK_RETURN);  // the submit button, pressed by Return
  frames::set_scripted_input(sign_in);
  ASSERT_TRUE(menu->start_session());
  EXPECT_EQ(menu->player_name, "Remy");

  const MainMenuLayout l = main_menu_layout(W, H, scale());
  const LeaderboardLayout board = leaderboard_layout(W, H, scale());
  const FocusRingStyle ring = focus_ring_style(l.m);
  // The ring's left edge beside a button, and a spot of the leaderboard's divider.
  const auto ring_beside = [&](std::size_t i) { return SDL_Point{l.buttons[i].x - ring.gap, centre(l.buttons[i]).y}; };
  std::vector<int> ringed;  // per frame: the button with the ring beside it, -1 for none
  bool saw_leaderboard = false;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    int at = -1;
    for (std::size_t i = 0; i < l.buttons.size(); ++i) {
      const SDL_Point p = ring_beside(i);
      if (c.read_pixel(p.x, p.y) == Color(ACCENT_COLOR)) at = static_cast<int>(i);
    }
    ringed.push_back(at);
    if (c.read_pixel(board.divider_left + 10, board.divider_y) == Color(PANEL_BORDER)) saw_leaderboard = true;
  });

  frames::ScriptedInput in;
  tap(in, 2, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // shows the ring on "Solo Turmbau"
  tap(in, 4, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(in, 6, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // "Bestenliste"
  tap(in, 8, SDL_CONTROLLER_BUTTON_A);
  tap(in, 12, SDL_CONTROLLER_BUTTON_B);         // back out of the leaderboard
  in.at(14, left_stick_y(30000));               // the stick: down to the settings ...
  in.at(15, left_stick_y(0));
  in.at(16, left_stick_y(32767));               // ... and to "Spiel Beenden"
  tap(in, 18, SDL_CONTROLLER_BUTTON_A);
  frames::set_scripted_input(in);
  EXPECT_EQ(menu->run().action, MenuAction::Exit);
  frames::use_game_controllers(nullptr);

  EXPECT_TRUE(saw_leaderboard);
  // Frames are counted from the menu's first; the leaderboard's own frames and
  // the ones after it come later in the list.
  ASSERT_GE(ringed.size(), 8u);
  EXPECT_EQ(ringed[1], -1);  // no ring until the first move
  EXPECT_EQ(ringed[2], 0);
  EXPECT_EQ(ringed[6], 2);
  EXPECT_EQ(ringed.back(), 4);
}

// The lobby's computer tab keeps itself, its strength and its mode for the next
// visit. Its room shows no room code and no copy button, and the focus starts
// on "Bereit Melden!": Return alone readies, and the computer's battle starts.
TEST_F(MenuScreens, ComputerTabIsRememberedAndItsRoomStartsOnReady) {
  menu->player_name = "Remy";
  MainMenuHost host(*menu);
  const LobbyLayout lobby = lobby_layout(W, H, scale());
  const auto click = [](frames::ScriptedInput& in, std::uint64_t frame, const SDL_Rect& r) {
    in.click(frame, centre(r).x, centre(r).y);
  };
  frames::ScriptedInput first;
  click(first, 1, lobby.computer_tab);
  click(first, 2, lobby.strength);  // Mittel -> Schwer
  click(first, 3, lobby.mode);      // RACE -> SURVIVAL
  first.key(4, SDLK_ESCAPE);
  frames::set_scripted_input(first);
  EXPECT_FALSE(_run_multiplayer_lobby_menu(host).has_value());

  const WaitingRoomLayout room = waiting_room_layout(W, H, scale());
  const FocusRingStyle ring = focus_ring_style(room.c);
  std::optional<Color> where_copy_was, beside_ready;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    if (frames::scripted_frame() - 1 != 15) return;  // in the waiting room, before Return
    where_copy_was = c.read_pixel(room.copy.x + 3, centre(room.copy).y);
    beside_ready = c.read_pixel(room.ready.x - ring.gap, centre(room.ready).y);
  });
  frames::ScriptedInput second;
  click(second, 1, lobby.create);  // the computer tab's start button, if it is the tab on show
  second.key(20, SDLK_RETURN).quit(900).quit(901);  // (the window closes should the battle not start)
  frames::set_scripted_input(second);
  const std::optional<MatchStart> start = _run_multiplayer_lobby_menu(host);

  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->opponent_name, "Computer (Schwer)");
  EXPECT_EQ(start->mode, BattleMode::Survival);
  ASSERT_TRUE(where_copy_was && beside_ready);
  EXPECT_EQ(*where_copy_was, Color(Rgb{240, 246, 255}));  // the code box, no white button on it
  EXPECT_EQ(*beside_ready, Color(ACCENT_COLOR));
  start->client->disconnect();
  menu->cleanup_server();
}

// The lobby's tab for two on this machine: without a gamepad for player 2 it
// says so and starts nothing; with one it hands over a battle without a client,
// with the shared 400 pieces, player 2's typed name and the tab's settings,
// which the next visit (the way back from the battle) finds unchanged.
TEST_F(MenuScreens, CouchTabStartsABattleOfTwoAndKeepsItsSettingsForTheRematch) {
  menu->player_name = "Remy";
  MainMenuHost host(*menu);
  GameControllers pads;
  ASSERT_TRUE(pads.ok()) << SDL_GetError();
  const LobbyLayout lobby = lobby_layout(W, H, scale());
  const auto click = [](frames::ScriptedInput& in, std::uint64_t frame, const SDL_Rect& r) {
    in.click(frame, centre(r).x, centre(r).y);
  };
  int status_ink = 0;  // pixels of the status line in DANGER_COLOR
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    if (frames::scripted_frame() - 1 != 3) return;  // the frame after the refused start
    for (int dy = -4; dy <= 4; ++dy) {
      for (int x = lobby.card.x; x < lobby.card.x + lobby.card.w; ++x) {
        status_ink += c.read_pixel(x, lobby.status_y + dy) == Color(DANGER_COLOR);
      }
    }
  });
  frames::ScriptedInput without_pad;
  click(without_pad, 1, lobby.couch_tab);
  click(without_pad, 2, lobby.create);
  without_pad.key(5, SDLK_ESCAPE);
  frames::set_scripted_input(without_pad);
  EXPECT_FALSE(_run_multiplayer_lobby_menu(host).has_value());
  frames::set_frame_hook(nullptr);
  EXPECT_TRUE(menu->couch_choices.open);

  tools::VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  frames::ScriptedInput first;  // opens on the tab again
  click(first, 1, lobby.second_player);
  for (int i = 0; i < 9; ++i) first.key(2, SDLK_BACKSPACE);
  first.text(3, "Bert");
  click(first, 4, lobby.mode);   // RACE -> SURVIVAL
  click(first, 5, lobby.minus);  // 15 -> 10 blocks
  click(first, 6, lobby.drop_time);  // 10 -> 15 s
  click(first, 7, lobby.create);
  frames::set_scripted_input(first);
  const std::optional<MatchStart> start = _run_multiplayer_lobby_menu(host);
  ASSERT_TRUE(start.has_value());
  EXPECT_TRUE(start->couch);
  EXPECT_EQ(start->client, nullptr);
  EXPECT_EQ(start->player_name, "Remy");
  EXPECT_EQ(start->opponent_name, "Bert");
  EXPECT_EQ(start->mode, BattleMode::Survival);
  EXPECT_DOUBLE_EQ(start->target_height, 10.0);
  EXPECT_DOUBLE_EQ(start->drop_seconds, 15.0);
  EXPECT_EQ(start->piece_sequence.size(), 400u);
  EXPECT_EQ(host.active_server(), nullptr);

  frames::ScriptedInput rematch;
  click(rematch, 1, lobby.create);
  frames::set_scripted_input(rematch);
  const std::optional<MatchStart> again = _run_multiplayer_lobby_menu(host);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->opponent_name, "Bert");
  EXPECT_EQ(again->mode, BattleMode::Survival);
  EXPECT_DOUBLE_EQ(again->target_height, 10.0);
  EXPECT_DOUBLE_EQ(again->drop_seconds, 15.0);
  EXPECT_GT(status_ink, 20) << "no pad: the status line says so";
}

// Gamepads come and go while the game runs: SDL announces them, the game opens
// and closes them. A bogus announcement (outside input) is ignored.
TEST(GameControllers, OpenAsTheyArePluggedInAndCloseAsTheyArePulledOut) {
  test::TestWindow win{320, 200};
  ASSERT_TRUE(win.ok()) << SDL_GetError();
  GameControllers pads;
  ASSERT_TRUE(pads.ok()) << SDL_GetError();
  frames::use_game_controllers(&pads);
  const auto poll_until = [](const std::function<bool()>& done) {
    for (int i = 0; i < 50 && !done(); ++i) (void)frames::poll_events();
    return done();
  };

  SDL_Event bogus{};
  bogus.type = SDL_CONTROLLERDEVICEADDED;
  bogus.cdevice.which = 99;
  SDL_PushEvent(&bogus);
  (void)frames::poll_events();
  EXPECT_EQ(pads.count(), 0u);

  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  EXPECT_TRUE(poll_until([&] { return pads.count() == 1; }));
  SDL_JoystickDetachVirtual(index);
  EXPECT_TRUE(poll_until([&] { return pads.count() == 0; }));
  frames::use_game_controllers(nullptr);
}

namespace {

constexpr std::uint64_t GIVE_UP_FRAME = 3000;

// The waiting room against a real match server on loopback.
class WaitingRoomTest : public MenuScreens {
 protected:
  std::unique_ptr<WimzelServer> server;

  void SetUp() override {
    MenuScreens::SetUp();
    server = std::make_unique<WimzelServer>(test::loopback_server_settings());
    ASSERT_TRUE(server->start().ok);
  }

  std::shared_ptr<NetworkClient> join(const std::string& name) {
    auto client = std::make_shared<NetworkClient>();
    EXPECT_TRUE(client->connect("127.0.0.1", server->port(), name));
    return client;
  }

  // Runs the waiting room for the client, calling `on_frame` with the room's
  // frame number before each frame is shown; a room still open at GIVE_UP_FRAME
  // is closed.
  std::optional<MatchStart> wait_in(std::shared_ptr<NetworkClient> client,
                                    const std::function<void(Canvas&, std::uint64_t)>& on_frame) {
    std::uint64_t frame = 0;  // frames of this room, from 0
    frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
      on_frame(c, frame);
      if (frame == GIVE_UP_FRAME) frames::set_scripted_input(frames::ScriptedInput().quit(0));
      ++frame;
    });
    MainMenuHost host(*menu);
    WaitingRoomEntry entry;
    entry.client = std::move(client);
    entry.room_code = "123456";
    return _wait_in_lobby(host, std::move(entry));
  }

  // Pixels of the danger colour on the status line under the buttons.
  static int status_ink(Canvas& c) {
    const WaitingRoomLayout l = waiting_room_layout(c.width(), c.height(), display_mgr().get_ui_scale());
    int ink = 0;
    for (int dy = -6; dy <= 6; ++dy) {
      for (int x = l.card.x; x < l.card.x + l.card.w; ++x) {
        const Color p = c.read_pixel(x, l.status_y + dy);
        ink += std::abs(p.r - DANGER_COLOR.r) + std::abs(p.g - DANGER_COLOR.g) + std::abs(p.b - DANGER_COLOR.b) < 60;
      }
    }
    return ink;
  }
};

}  // namespace

// The host's game closing while the guest waits: the guest's socket is closed at
// once (no half-open connection stays behind), the room says the connection was
// lost and stays until the player leaves it with "Abbrechen".
TEST_F(WaitingRoomTest, ALostRoomIsToldUntilThePlayerLeaves) {
  auto guest = join("Gasti");
  const int port = server->port();
  std::optional<std::uint64_t> stopped_at, told_at;
  std::uint64_t last_frame = 0;
  int ink_before = 0, half_open_when_told = -1;
  bool connected_when_told = true;
  const auto start = wait_in(guest, [&](Canvas& c, std::uint64_t frame) {
    last_frame = frame;
    if (frame == 5) {
      ink_before = status_ink(c);
      server->stop();
      stopped_at = frame;
    }
    if (stopped_at && !told_at && status_ink(c) > 10) {
      told_at = frame;
      half_open_when_told = test::half_open_connections_to(port);
      connected_when_told = guest->connected();
      const WaitingRoomLayout l = waiting_room_layout(c.width(), c.height(), display_mgr().get_ui_scale());
      frames::set_scripted_input(frames::ScriptedInput().click(30, l.cancel.x + l.cancel.w / 2,
                                                               l.cancel.y + l.cancel.h / 2));
    }
  });
  EXPECT_FALSE(start.has_value());
  EXPECT_EQ(ink_before, 0);
  ASSERT_TRUE(told_at.has_value()) << "no word of the lost connection";
  EXPECT_FALSE(connected_when_told);
  EXPECT_EQ(half_open_when_told, 0);
  EXPECT_TRUE(guest->connection_lost());
  // It left by the click thirty frames on, not by itself nor at the give-up frame.
  EXPECT_GE(last_frame, *told_at + 29);
  EXPECT_LT(last_frame, GIVE_UP_FRAME);
}

// A game server's room names each signed-in player's rating in the slot,
// right of the ready flag; a guest's slot, and a room without ratings, show none.
TEST_F(WaitingRoomTest, AGameServersRoomShowsTheSignedInPlayersRating) {
  test::RawServer game_server;
  auto client = std::make_shared<NetworkClient>();
  ASSERT_TRUE(client->connect("127.0.0.1", game_server.port(), "Gasti"));
  auto peer = game_server.accept();
  ASSERT_TRUE(peer);
  const RoomSettings settings;
  const Message plain = make_lobby_state(settings, {{"Anna", true}, {"Gasti", false}});
  peer->send(make_welcome(1, settings, 1234));
  peer->send(with_seat_ratings(plain, {RatingRow{"Anna", 1712.6, 60, 14, false}, std::nullopt}));
  // Ink right of each slot's middle, on the ready flag's line.
  const auto rating_ink = [](Canvas& c, int i) {
    const WaitingRoomLayout l = waiting_room_layout(c.width(), c.height(), display_mgr().get_ui_scale());
    const SDL_Rect& slot = l.slots[i];
    const Color fill = c.read_pixel(slot.x + slot.w - 3, slot.y + slot.h / 2);
    return ink(c, {slot.x + slot.w / 2, slot.y + l.slot_ready_dy, slot.w / 2 - 4, slot.h - l.slot_ready_dy - 2}, fill);
  };
  std::optional<std::uint64_t> rated_at, plain_at;
  int guest_ink = -1;
  wait_in(client, [&](Canvas& c, std::uint64_t frame) {
    if (!rated_at && rating_ink(c, 0) > 0) {
      rated_at = frame;
      guest_ink = rating_ink(c, 1);
      peer->send(plain);  // a room a game hosts says nothing of ratings
    } else if (rated_at && !plain_at && rating_ink(c, 0) == 0) {
      plain_at = frame;
      frames::set_scripted_input(frames::ScriptedInput().key(0, SDLK_ESCAPE));
    }
  });
  ASSERT_TRUE(rated_at) << "no rating in Anna's slot";
  EXPECT_EQ(guest_ink, 0) << "the guest has none";
  EXPECT_TRUE(plain_at) << "a state without ratings clears them";
}

// A full lobby refuses a third player with its message and closes: the waiting
// room leaves at once, without a word of its own.
TEST_F(WaitingRoomTest, AFullLobbysRefusalLeavesAtOnce) {
  auto first = join("Erste");
  auto second = join("Zweite");
  auto third = join("Dritte");
  std::uint64_t frames_shown = 0;
  int ink = 0;
  const auto start = wait_in(third, [&](Canvas& c, std::uint64_t) {
    ++frames_shown;
    ink += status_ink(c);
  });
  EXPECT_FALSE(start.has_value());
  EXPECT_LT(frames_shown, GIVE_UP_FRAME);
  EXPECT_EQ(ink, 0);
  EXPECT_FALSE(third->connected());
}
