// A signed-in player's rooms and quick matches on a real game server on
// loopback, through the real lobby: they go out with the sign-in's token, a
// token the server never gave opens and joins nothing, and an expired one is
// renewed once with the password typed at the sign-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/config.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "server/server_process.h"
#include "support/scoped_env.h"
#include "support/sdl_window.h"
#include "net/game_server_join.h"
#include "ui/game_server_services.h"
#include "ui/lobby.h"
#include "ui/lobby_layout.h"
#include "ui/main_menu_host.h"
#include "ui/menu.h"
#include "ui/quick_match.h"

namespace wt::test {
namespace {

using namespace std::chrono_literals;

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The server (with `args` beside its accounts file), the game's own way to it as
// a player configures it, and one window whose lobby "Wolke" plays.
class RoomsOnTheGameServer : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args) {
    args.insert(args.end(), {"--accounts-file", server_dir_.file("accounts.db")});
    server_.emplace(args);
    ASSERT_GT(server_->port(), 0) << server_->log();
    address_.emplace("WT_GAME_SERVER", "127.0.0.1:" + std::to_string(server_->port()));
    trust_.emplace("WT_GAME_SERVER_CA", test_authority().ca_file());
    // (read once per process)
    ASSERT_EQ(env_settings().game_server_port, server_->port()) << "the settings were read before the test set them";
    ASSERT_TRUE(window_.ok()) << SDL_GetError();
  }

  ServerProcess& server() { return *server_; }
  LobbyLayout lobby() const { return lobby_layout(1280, 860, display_mgr().get_ui_scale()); }
  GameServerServices::Ask asking() const {
    return [port = server_->port()](const Message& request) {
      return ask_game_server("127.0.0.1", port, request, GAME_SERVER_TIMEOUT, test_trust());
    };
  }

  static frames::ScriptedInput& click(frames::ScriptedInput& in, std::uint64_t frame, const SDL_Rect& r) {
    return in.click(frame, r.x + r.w / 2, r.y + r.h / 2);
  }
  frames::ScriptedInput press_create() const {
    frames::ScriptedInput in;
    return click(in, 1, lobby().create);
  }
  frames::ScriptedInput press_join(const std::string& code) const {
    frames::ScriptedInput in;
    click(in, 1, lobby().join_tab);
    click(in, 2, lobby().room_code).text(2, code);
    return click(in, 3, lobby().join);
  }

  // Wolke's lobby on `records`, played by `in` until it quits; whether the
  // status line ever showed a refusal.
  bool in_the_lobby(PlayerServices& records, frames::ScriptedInput in) {
    MainMenu player(window_.canvas(), records, data_.path(), data_.path());
    player.player_name = "Wolke";
    MainMenuHost seat(player);
    bool refused = false;
    const LobbyLayout l = lobby();
    frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
      for (int x = l.card.x; x < l.card.x + l.card.w && !refused; ++x) {
        refused = c.read_pixel(x, l.status_y) == Color(DANGER_COLOR);
      }
    });
    frames::set_scripted_input(in.quit(60).quit(61));
    (void)_run_multiplayer_lobby_menu(seat);
    frames::set_frame_hook({});
    player.cleanup_server();
    return refused;
  }

  std::size_t rooms_opened() const { return occurrences(server_->log(), " eröffnet von "); }

  // Wolke on `records` searches a quick match that a guest waits in; whether
  // the server paired the account (its log names it).
  bool quick_match_as(PlayerServices& records) {
    const std::size_t before = occurrences(server_->log(), " gegen Wolke (");
    const std::unique_ptr<RawPeer> guest = server_->connect();
    if (!guest || !guest->send(make_quick_match(MODE_RACE)) || !guest->next_of_type(msg::QUEUED)) return false;
    MainMenu player(window_.canvas(), records, data_.path(), data_.path());
    player.player_name = "Wolke";
    MainMenuHost seat(player);
    frames::set_scripted_input(frames::ScriptedInput{}.quit(120));  // out of the waiting room again
    (void)_run_quick_match(seat, BattleMode::Race);
    return wait_until([&] { return occurrences(server_->log(), " gegen Wolke (") > before; }, 10s);
  }

  // A room with one player in it, who sees who joins.
  class WatchedRoom {
   public:
    explicit WatchedRoom(const ServerProcess& server) : creator_(server.connect()) {
      if (!creator_ || !creator_->send(make_create_room(RoomSettings{}))) return;
      const std::optional<Message> created = creator_->next_of_type(msg::ROOM_CREATED);
      if (created) code_ = created->value("code", "");
    }
    const std::string& code() const { return code_; }
    // Whether Wolke was among the room's players before `name` arrives: the
    // server says each change in order, so the name is a fence behind the rest.
    bool wolke_came_before(const std::string& name) {
      creator_->send(make_set_name(name));
      bool came = false;
      for (;;) {
        const std::optional<Message> state = creator_->next_of_type(msg::LOBBY_STATE, 10s);
        if (!state) return came;
        const std::vector<std::string> players = read_lobby_state(*state).players.value_or(std::vector<std::string>{});
        if (std::find(players.begin(), players.end(), "Wolke") != players.end()) came = true;
        if (std::find(players.begin(), players.end(), name) != players.end()) return came;
      }
    }

   private:
    std::unique_ptr<RawPeer> creator_;
    std::string code_;
  };

 private:
  TempDir server_dir_, data_;
  std::optional<ServerProcess> server_;
  std::optional<ScopedEnv> address_, trust_;
  TestWindow window_{1280, 860};
  const ScriptedFrames frames_;
};

// What a signed-in player opens, joins or asks for carries the sign-in's token:
// a quick match pairs the account, not a guest; a room opens and lets in with
// the real token, and a token the server never gave opens and joins no room.
TEST_F(RoomsOnTheGameServer, RoomsAndQuickMatchesGoOutWithTheSignInsToken) {
  start({});
  GameServerServices services("127.0.0.1", server().port());  // the game's own trust
  ASSERT_TRUE(services.register_account("Wolke", "himmel7").ok);
  ASSERT_TRUE(services.login_account("Wolke", "himmel7").ok);
  EXPECT_TRUE(quick_match_as(services)) << server().log();

  const std::size_t rooms_before = rooms_opened();
  in_the_lobby(services, press_create());
  EXPECT_EQ(rooms_opened(), rooms_before + 1) << server().log();

  // The same player with a token of the right form that the server never gave.
  const GameServerServices::Ask real = asking();
  GameServerServices forged([real](const Message& request) {
    if (message_type(request) == msg::SIGN_IN) {
      return GameServerAnswer{Message{{"type", "SIGNED_IN"}, {"token", std::string(64, 'f')}, {"username", "Wolke"}},
                              {}, false};
    }
    return real(request);
  });
  ASSERT_TRUE(forged.login_account("Wolke", "himmel7").ok);
  EXPECT_TRUE(in_the_lobby(forged, press_create()));
  EXPECT_EQ(rooms_opened(), rooms_before + 1) << "a room opened for a forged token";
  WatchedRoom room(server());
  ASSERT_FALSE(room.code().empty());
  ASSERT_FALSE(room.wolke_came_before("Anna"));
  in_the_lobby(forged, press_join(room.code()));
  EXPECT_FALSE(room.wolke_came_before("Anna2")) << "the room let in a forged token";
  in_the_lobby(services, press_join(room.code()));
  EXPECT_TRUE(room.wolke_came_before("Anna3")) << "the signed-in player never came in";
}

// Sign-ins that live two seconds: once the token has expired, opening a room,
// joining one and a quick match each sign in again with this sign-in's
// password and go on with the new token. When that fails too (the password was
// changed elsewhere), the server's refusal is shown, no room opens and the
// player is not made a guest.
TEST_F(RoomsOnTheGameServer, AnExpiredSignInIsRenewedOnceBeforeARoomRequest) {
  start({"--token-lifetime", "2"});
  GameServerServices opener(asking()), joiner(asking()), searcher(asking()), stale(asking()), elsewhere(asking());
  ASSERT_TRUE(opener.register_account("Wolke", "himmel7").ok);
  ASSERT_TRUE(opener.login_account("Wolke", "himmel7").ok);
  ASSERT_TRUE(elsewhere.register_account("Regen", "tropfen1").ok);
  ASSERT_TRUE(elsewhere.login_account("Regen", "tropfen1").ok);
  for (GameServerServices* s : {&joiner, &searcher}) ASSERT_TRUE(s->login_account("Wolke", "himmel7").ok);
  ASSERT_TRUE(stale.login_account("Regen", "tropfen1").ok);
  ASSERT_TRUE(elsewhere.change_password("Regen", "tropfen2").ok);
  // The last token given out has expired, so all have.
  const std::string stale_token = stale.room_token();
  ASSERT_TRUE(wait_until(
      [&] {
        const GameServerAnswer a = asking()(make_account_query(stale_token));
        return a.reply && is_refusal(*a.reply, server_text::SIGN_IN_EXPIRED);
      },
      10s));

  const std::string opened_with = opener.room_token();
  const std::size_t rooms_before = rooms_opened();
  EXPECT_FALSE(in_the_lobby(opener, press_create()));
  EXPECT_EQ(rooms_opened(), rooms_before + 1) << server().log();
  EXPECT_NE(opener.room_token(), opened_with);

  WatchedRoom room(server());
  ASSERT_FALSE(room.code().empty());
  const std::string joined_with = joiner.room_token();
  in_the_lobby(joiner, press_join(room.code()));
  EXPECT_TRUE(room.wolke_came_before("Anna")) << server().log();
  EXPECT_NE(joiner.room_token(), joined_with);

  const std::string searched_with = searcher.room_token();
  EXPECT_TRUE(quick_match_as(searcher)) << server().log();
  EXPECT_NE(searcher.room_token(), searched_with);

  const std::size_t rooms_then = rooms_opened();
  EXPECT_TRUE(in_the_lobby(stale, press_create())) << "Deine Anmeldung ist abgelaufen. on the status line";
  EXPECT_EQ(rooms_opened(), rooms_then) << server().log();
  EXPECT_EQ(stale.room_token(), stale_token);
}

// What a join on the game server makes of its refusals is told by the
// server's own text, whatever language the player reads: a code it does not
// know leaves the way to a room on the network open (neither a client nor an
// error), a refused token is marked for a new sign-in.
TEST_F(RoomsOnTheGameServer, AJoinTellsTheServersRefusalsApartInEitherLanguage) {
  start({});
  {
    std::ifstream in(std::string(std::getenv("WT_TEST_SOURCE_DIR")) + "/po/en.po", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CatalogueParse parsed = parse_po(text.str());
    ASSERT_EQ(parsed.error, "");
    set_english_catalogue(std::move(parsed.entries));
  }
  for (const Language language : {Language::German, Language::English}) {
    SCOPED_TRACE(language == Language::German ? "German" : "English");
    set_language(language);
    const GameServerJoin unknown = join_on_game_server("127.0.0.1", server().port(), "999999", "Wolke");
    EXPECT_FALSE(unknown.client);
    EXPECT_EQ(unknown.error, "");
    EXPECT_FALSE(unknown.sign_in_expired);
    const GameServerJoin forged =
        join_on_game_server("127.0.0.1", server().port(), "999999", "Wolke", std::string(64, 'f'));
    EXPECT_FALSE(forged.client);
    EXPECT_EQ(forged.error, tr(server_text::SIGN_IN_EXPIRED.data()));
    EXPECT_TRUE(forged.sign_in_expired);
  }
  set_language(Language::German);
}

}  // namespace
}  // namespace wt::test
