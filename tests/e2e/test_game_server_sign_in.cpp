// Accounts through a real game server on loopback: the real game with a game
// server configured never reaches for a database, the sign-in dialog signs in
// through the server (its refusals shown as the account code's are), and the
// settings rename the account and change its password there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <nlohmann/json.hpp>

#include "core/config.h"
#include "core/json_file.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "screens_runner.h"
#include "server/server_process.h"
#include "silent_port.h"
#include "support/sdl_window.h"
#include "support/scoped_env.h"
#include "ui/game_server_services.h"
#include "ui/layout.h"
#include "ui/lobby.h"
#include "ui/lobby_layout.h"
#include "ui/main_menu_host.h"
#include "ui/menu.h"
#include "ui/quick_match.h"
#include "ui/session.h"
#include "ui/settings_layout.h"

namespace wt::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GameServerSignIn, TheGameWithAGameServerNeverConnectsToTheDatabase) {
  struct Case {
    const char* what;
    bool server_up;
  };
  for (const Case c : {Case{"the server answers", true}, Case{"the server is out of reach", false}}) {
    SCOPED_TRACE(c.what);
    TempDir server_dir;
    const std::string accounts = server_dir.file("accounts.db");
    std::optional<ServerProcess> server;
    if (c.server_up) {
      server.emplace(std::vector<std::string>{"--accounts-file", accounts});
      ASSERT_GT(server->port(), 0) << server->log();
    }
    SilentDatabasePort database;
    ASSERT_GT(database.port(), 0);
    TempDir dir;
    // Registers "Tester", plays solo, opens the leaderboard and quits.
    const ProcessResult r = run_screens_in(
        dir, "flow",
        {"DB_HOST=127.0.0.1", "DB_PORT=" + std::to_string(database.port()), "DB_USER=wt", "DB_PASSWORD=geheim",
         "WT_GAME_SERVER=127.0.0.1:" + std::to_string(server ? server->port() : 1),
         "WT_GAME_SERVER_CA=" + test_authority().ca_file()});
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(database.knocked()) << "a connection reached the database port";
    EXPECT_EQ(read_json_object(dir.file("session.json")), nlohmann::json({{"username", "Tester"}}));
    if (c.server_up) {
      // The account lives on the server alone; the game kept no file of its own.
      EXPECT_EQ(sqlite(accounts, "SELECT username FROM wt_accounts;"), "Tester\n");
      EXPECT_FALSE(fs::exists(dir.file("wimzel_towers.db")));
    } else {
      const std::string log = read_whole_file(dir.file("wimzel-towers.log"));
      EXPECT_NE(log.find("Spielserver nicht erreichbar."), std::string::npos) << log;
      EXPECT_EQ(sqlite(dir.file("wimzel_towers.db"), "SELECT username FROM wt_accounts;"), "Tester\n");
    }
  }
}

// The sign-in dialog through a game server: registration, then after a
// sign-out a wrong password (its message shown) and the right one.
TEST(GameServerSignIn, TheDialogSignsInThroughTheServerAndShowsItsRefusals) {
  TempDir server_dir;
  ServerProcess server({"--accounts-file", server_dir.file("accounts.db")});
  ASSERT_GT(server.port(), 0) << server.log();
  TestWindow win{1280, 860};
  ASSERT_TRUE(win.ok()) << SDL_GetError();
  const ScriptedFrames frames;
  TempDir data, base;
  const int port = server.port();
  GameServerServices services([port](const Message& request) {
    return ask_game_server("127.0.0.1", port, request, GAME_SERVER_TIMEOUT, test_trust());
  });
  MainMenu menu(win.canvas(), services, data.path(), base.path());
  const double s = display_mgr().get_ui_scale();
  const AuthLayout login = auth_layout(false, 1280, 860, s);
  const AuthLayout reg = auth_layout(true, 1280, 860, s);
  const auto click = [](frames::ScriptedInput& in, std::uint64_t frame, const SDL_Rect& r) -> frames::ScriptedInput& {
    return in.click(frame, r.x + r.w / 2, r.y + r.h / 2);
  };

  frames::ScriptedInput registering;
  click(registering, 1, login.switch_button);
  click(registering, 2, reg.user).text(2, "Wolke");
  click(registering, 2, reg.password).text(2, "himmel7");
  click(registering, 2, reg.confirm).text(2, "himmel7");
  registering.key(3, SDLK_RETURN).quit(600);
  frames::set_scripted_input(registering);
  ASSERT_TRUE(menu.start_session());
  EXPECT_EQ(menu.player_name, "Wolke");
  const std::string first_token = services.room_token();
  EXPECT_TRUE(is_token_text(first_token));
  EXPECT_EQ(menu.current_user->password_plain, "himmel7");
  EXPECT_EQ(session::load_name(data.path(), base.path()), "Wolke");  // the name, never the token
  EXPECT_EQ(sqlite(server_dir.file("accounts.db"), "SELECT username FROM wt_accounts;"), "Wolke\n");

  bool refusal_shown = false;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    for (int x = login.card.x; x < login.card.x + login.card.w && !refusal_shown; ++x) {
      refusal_shown = c.read_pixel(x, login.status_y) == Color(DANGER_COLOR);
    }
  });
  frames::ScriptedInput again;
  click(again, 1, login.user).text(1, "wolke");
  click(again, 1, login.password).text(1, "falsch").key(2, SDLK_RETURN);
  again.key(4, SDLK_a, KMOD_CTRL).text(4, "himmel7").key(5, SDLK_RETURN).quit(600);
  frames::set_scripted_input(again);
  ASSERT_TRUE(menu._logout());
  EXPECT_TRUE(refusal_shown) << "Falsches Passwort! on the status line";
  EXPECT_EQ(menu.player_name, "Wolke");  // the stored name, whatever the case typed
  EXPECT_TRUE(is_token_text(services.room_token()));
  EXPECT_NE(services.room_token(), first_token);
}

// The settings' profile tab on a game server: a name that is taken is refused
// with the server's message; a free one renames the account, and the sign-in's
// token follows it (no new sign-in, the server answers for the new name); a
// new password is what the next sign-in needs, and the old name and password
// are gone.
TEST(GameServerSignIn, TheSettingsRenameAndNewPasswordGoThroughTheServer) {
  TempDir server_dir;
  const std::string accounts = server_dir.file("accounts.db");
  ServerProcess server({"--accounts-file", accounts});
  ASSERT_GT(server.port(), 0) << server.log();
  TestWindow win{1280, 860};
  ASSERT_TRUE(win.ok()) << SDL_GetError();
  const ScriptedFrames frames;
  const int port = server.port();
  const auto ask = [port](const Message& request) {
    return ask_game_server("127.0.0.1", port, request, GAME_SERVER_TIMEOUT, test_trust());
  };
  std::vector<std::string> asked;  // what this game sent, by type
  GameServerServices services([&](const Message& request) {
    asked.push_back(message_type(request));
    return ask(request);
  });
  GameServerServices other(ask);
  ASSERT_TRUE(other.register_account("Anna", "anna123").ok);
  ASSERT_TRUE(services.register_account("Wolke", "himmel7").ok);
  const LoginResult signed_in = services.login_account("Wolke", "himmel7");
  ASSERT_TRUE(signed_in.ok);
  const std::string token = services.room_token();
  TempDir data, base;
  MainMenu menu(win.canvas(), services, data.path(), base.path());
  menu.player_name = "Wolke";
  menu.current_user = signed_in.account;

  const SettingsLayout l = settings_layout(1280, 860, display_mgr().get_ui_scale());
  bool refusal_shown = false;
  frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
    for (int x = l.card.x; x < l.card.x + l.card.w && !refusal_shown; ++x) {
      refusal_shown = c.read_pixel(x, l.feedback_y) == Color(DANGER_COLOR);
    }
  });
  const auto click = [](frames::ScriptedInput& in, std::uint64_t frame, const SDL_Rect& r) -> frames::ScriptedInput& {
    return in.click(frame, r.x + r.w / 2, r.y + r.h / 2);
  };
  frames::ScriptedInput in;
  click(in, 2, l.profile.edit_name).key(5, SDLK_a, KMOD_CTRL).text(5, "Anna").key(6, SDLK_RETURN);
  click(in, 10, l.profile.edit_name).key(13, SDLK_a, KMOD_CTRL).text(13, "Turmbauer").key(14, SDLK_RETURN);
  click(in, 18, l.profile.edit_password).text(21, "neu456").key(22, SDLK_RETURN);
  in.key(26, SDLK_ESCAPE).quit(600);
  frames::set_scripted_input(in);
  ASSERT_TRUE(menu._show_settings());
  frames::set_frame_hook({});

  EXPECT_TRUE(refusal_shown) << "Dieser Benutzername ist bereits vergeben! on the feedback line";
  EXPECT_EQ(menu.player_name, "Turmbauer");
  ASSERT_TRUE(menu.current_user);
  EXPECT_EQ(menu.current_user->username, "Turmbauer");
  EXPECT_EQ(menu.current_user->password_plain, "neu456");
  EXPECT_EQ(session::load_name(data.path(), base.path()), "Turmbauer");
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "SIGN_IN"), 0) << "the token did not follow the new name";
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "CHANGE_NAME"), 2);
  EXPECT_EQ(services.room_token(), token);
  const GameServerAnswer account = ask(make_account_query(token));
  const std::optional<AccountView> view = account.reply ? read_account_answer(*account.reply) : std::nullopt;
  ASSERT_TRUE(view);
  EXPECT_EQ(view->username, "Turmbauer");
  EXPECT_EQ(sqlite(accounts, "SELECT username FROM wt_accounts ORDER BY username;"), "Anna\nTurmbauer\n");

  struct Attempt {
    const char* name;
    const char* password;
    const char* refusal;  // nullptr: signed in
  };
  for (const Attempt a : {Attempt{"Turmbauer", "neu456", nullptr}, Attempt{"Turmbauer", "himmel7", "Falsches Passwort!"},
                          Attempt{"Wolke", "neu456", "Benutzer existiert nicht!"}}) {
    SCOPED_TRACE(std::string(a.name) + " / " + a.password);
    GameServerServices next(ask);
    const LoginResult r = next.login_account(a.name, a.password);
    EXPECT_EQ(r.ok, a.refusal == nullptr);
    EXPECT_EQ(r.message, a.refusal != nullptr ? a.refusal : "");
  }
}

}  // namespace
}  // namespace wt::test
