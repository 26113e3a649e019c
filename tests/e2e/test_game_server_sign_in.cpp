// Accounts through a real game server on loopback: the real game with a game
// server configured never reaches for a database, and the sign-in dialog signs
// in through the server (its refusals shown as the account code's are).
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

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What a signed-in player opens, joins or asks for on the game server carries
// the sign-in's token: a quick match pairs the account, not a guest; a room
// opens and lets in with the real token, and a token the server never gave
// opens and joins no room.
TEST(GameServerSignIn, RoomsAndQuickMatchesGoOutWithTheSignInsToken) {
  TempDir server_dir;
  ServerProcess server({"--accounts-file", server_dir.file("accounts.db")});
  ASSERT_GT(server.port(), 0) << server.log();
  // The game's own way to the server, as a player configures it (read once per process).
  const ScopedEnv address("WT_GAME_SERVER", "127.0.0.1:" + std::to_string(server.port()));
  const ScopedEnv trust("WT_GAME_SERVER_CA", test_authority().ca_file());
  ASSERT_EQ(env_settings().game_server_port, server.port()) << "the settings were read before the test set them";
  TestWindow win{1280, 860};
  ASSERT_TRUE(win.ok()) << SDL_GetError();
  const ScriptedFrames frames;
  GameServerServices services("127.0.0.1", server.port());
  ASSERT_TRUE(services.register_account("Wolke", "himmel7").ok);
  ASSERT_TRUE(services.login_account("Wolke", "himmel7").ok);
  TempDir data;
  MainMenu menu(win.canvas(), services, data.path(), data.path());
  menu.player_name = "Wolke";
  MainMenuHost host(menu);

  const std::unique_ptr<RawPeer> guest = server.connect();
  ASSERT_TRUE(guest);
  guest->send(make_quick_match(MODE_RACE));
  ASSERT_TRUE(guest->next_of_type(msg::QUEUED));
  frames::set_scripted_input(frames::ScriptedInput{}.quit(120));  // out of the waiting room again
  (void)_run_quick_match(host, BattleMode::Race);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (server.log().find(" gegen Wolke (") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(server.log().find(" gegen Wolke ("), std::string::npos) << server.log();

  const LobbyLayout lobby = lobby_layout(1280, 860, display_mgr().get_ui_scale());
  const auto click = [](frames::ScriptedInput& in, std::uint64_t frame, const SDL_Rect& r) -> frames::ScriptedInput& {
    return in.click(frame, r.x + r.w / 2, r.y + r.h / 2);
  };
  // The lobby of a player signed in to `records`, played by `in` until it quits.
  const auto in_the_lobby = [&](PlayerServices& records, frames::ScriptedInput in) {
    MainMenu player(win.canvas(), records, data.path(), data.path());
    player.player_name = "Wolke";
    MainMenuHost seat(player);
    frames::set_scripted_input(in.quit(60).quit(61));
    (void)_run_multiplayer_lobby_menu(seat);
    player.cleanup_server();
  };
  frames::ScriptedInput create;
  click(create, 1, lobby.create);
  const std::size_t rooms_before = count_of(server.log(), " eröffnet von ");
  in_the_lobby(services, create);
  EXPECT_EQ(count_of(server.log(), " eröffnet von "), rooms_before + 1) << server.log();

  // The same player with a token of the right form that the server never gave.
  const int port = server.port();
  GameServerServices forged([port](const Message& request) {
    if (message_type(request) == msg::SIGN_IN) {
      return GameServerAnswer{Message{{"type", "SIGNED_IN"}, {"token", std::string(64, 'f')}, {"username", "Wolke"}},
                              {}, false};
    }
    return ask_game_server("127.0.0.1", port, request, GAME_SERVER_TIMEOUT, test_trust());
  });
  ASSERT_TRUE(forged.login_account("Wolke", "himmel7").ok);
  in_the_lobby(forged, create);
  EXPECT_EQ(count_of(server.log(), " eröffnet von "), rooms_before + 1) << "a room opened for a forged token";
  // A room with one player in it, who sees who joins; the lobbies then join it.
  const std::unique_ptr<RawPeer> creator = server.connect();
  ASSERT_TRUE(creator);
  creator->send(make_create_room(RoomSettings{}));
  const std::optional<Message> created = creator->next_of_type(msg::ROOM_CREATED);
  ASSERT_TRUE(created);
  const std::string code = created->value("code", "");
  frames::ScriptedInput join;
  click(join, 1, lobby.join_tab);
  click(join, 2, lobby.room_code).text(2, code);
  click(join, 3, lobby.join);
  // Whether Wolke was among the room's players before `name` arrives: the
  // server says each change in order, so the name is a fence behind the rest.
  const auto wolke_came_before = [&](const std::string& name) {
    creator->send(make_set_name(name));
    bool came = false;
    for (;;) {
      const std::optional<Message> state = creator->next_of_type(msg::LOBBY_STATE, 10s);
      if (!state) return came;
      const std::vector<std::string> players = read_lobby_state(*state).players.value_or(std::vector<std::string>{});
      if (std::find(players.begin(), players.end(), "Wolke") != players.end()) came = true;
      if (std::find(players.begin(), players.end(), name) != players.end()) return came;
    }
  };
  ASSERT_FALSE(wolke_came_before("Anna"));
  in_the_lobby(forged, join);
  EXPECT_FALSE(wolke_came_before("Anna2")) << "the room let in a forged token";
  in_the_lobby(services, join);
  EXPECT_TRUE(wolke_came_before("Anna3")) << "the signed-in player never came in";
}

}  // namespace
}  // namespace wt::test
