// The battle screen against a real match server on loopback, with a second
// client as the opponent: what the opponent sends decides the battle or is
// refused, never stops a frame; the ready flags drop when a battle starts; and
// the player's ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/banner_layout.h"
#include "core/battle_replay.h"
#include "core/replay_store.h"
#include "data/database.h"
#include "game/battle_mode_screen.h"
#include "game/battle_wire.h"
#include "game/play_input.h"
#include "net/client.h"
#include "net/messages.h"
#include "net/server.h"
#include "render/frame_runner.h"
#include "support/battle_pair.h"
#include "support/half_open.h"
#include "support/net_scenes.h"
#include "support/sdl_window.h"
#include "support/temp_dir.h"

using namespace wt;
using namespace wt::test;

namespace {

using Clock = std::chrono::steady_clock;

class BattleScreenTest : public WindowTest<1280, 860> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frames::set_frame_cap(false);
    server = std::make_unique<WimzelServer>(test::loopback_server_settings());
    ASSERT_TRUE(server->start().ok);
    ASSERT_TRUE(own.connect("127.0.0.1", server->port(), "Anna"));
    ASSERT_TRUE(opponent.connect("127.0.0.1", server->port(), "Bert"));
  }
  void TearDown() override {
    frames::clear_scripted_input();
    frames::set_frame_cap(true);
  }

  std::unique_ptr<MultiplayerBattle> start_battle(BattleMode mode = BattleMode::Race) {
    BattleSettings settings{"Anna", "Bert", "IOTLJSZ", mode, 15.0, 10.0, true, false};
    BattleScreenOptions options;
    options.scale = [] { return 1.0; };
    options.database = &database;
    options.look = look;
    options.controls = controls;
    options.replay_folder = dir.file("replays");
    return std::make_unique<MultiplayerBattle>(win.canvas(), own, settings, options);
  }

  // Runs battle frames until `done` holds or two seconds pass; the exit, if any.
  std::optional<BattleExit> frames_until(MultiplayerBattle& battle, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!done() && Clock::now() < deadline) {
      if (auto exit = battle.frame()) return exit;
    }
    return std::nullopt;
  }

  // Waits for the opponent's client to receive a message of `type`.
  bool opponent_receives(std::string_view type, std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
      for (const Message& m : opponent.get_messages()) {
        if (message_type(m) == type) return true;
      }
      opponent.wait_for_messages(std::chrono::milliseconds(20));
    }
    return false;
  }

  PlayLook look;  // the player's look and controls for the next battle
  KeyBindings controls = KeyBindings::standard();
  TempDir dir;
  DatabaseManager database{[this] {
    DatabaseSettings s;
    s.sqlite_path = dir.file("wimzel_towers.db");
    s.key_file = key_file_paths(dir.path(), dir.path());
    return s;
  }()};
  std::unique_ptr<WimzelServer> server;
  NetworkClient own, opponent;
};

Message raw(const char* json) { return *parse_message(json); }

SDL_Event key_down(SDL_Keycode key, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat;
  e.key.keysym.sym = key;
  return e;
}

}  // namespace

TEST_F(BattleScreenTest, HostileSnapshotsAreRefusedAndTheOpponentsLossWins) {
  auto battle = start_battle();
  const Message hostile[] = {
      raw(R"({"type": "STATE_UPDATE", "height": "hoch", "cubes": [[1e308, -1e308, 1e308, "Q", 99, -5, 1e9]]})"),
      raw(R"({"type": "STATE_UPDATE", "cubes": {"not": "a list"}, "won": "yes", "lost": [true]})"),
      raw(R"({"type": "ROUND_OVER", "winner": 42})"),
      raw(R"({"type": "START_GAME", "pieces": 7})"),
      raw(R"({"type": "SOMETHING_ELSE"})"),
  };
  for (const Message& m : hostile) ASSERT_TRUE(opponent.send(m));
  frames_until(*battle, [&] { return battle->rules().done; });
  // A ROUND_OVER whose winner is no text names nobody: the battle is lost, and
  // the screen goes on drawing and sending its own state.
  EXPECT_TRUE(battle->rules().done);
  EXPECT_FALSE(battle->rules().won);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(battle->frame());
  EXPECT_TRUE(opponent_receives(msg::STATE_UPDATE, std::chrono::seconds(2)));
}

TEST_F(BattleScreenTest, OpponentsLostFlagWinsAndIsRecordedOnce) {
  auto battle = start_battle(BattleMode::Survival);
  TowerSnapshot lost = sample_tower_snapshot("Bert", 12);
  lost.lost = true;
  lost.height = 1e6;  // absurd: held to the recordable range
  ASSERT_TRUE(opponent.send(make_state_update(lost)));
  frames_until(*battle, [&] { return battle->rules().done; });
  ASSERT_TRUE(battle->rules().done);
  EXPECT_TRUE(battle->rules().won);
  for (int i = 0; i < 30; ++i) battle->frame();
  // The opponent sees the result in the screen's state updates.
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < deadline && !(opponent.opponent_snapshot() && opponent.opponent_snapshot()->won)) {
    battle->frame();
  }
  ASSERT_TRUE(opponent.opponent_snapshot());
  EXPECT_EQ(opponent.opponent_snapshot()->name, "Anna");
  EXPECT_TRUE(opponent.opponent_snapshot()->won);
  EXPECT_EQ(sqlite_match_rows(dir.file("wimzel_towers.db")), 1);
}

// The battle as the player saw it is kept a moment after its end: the own
// moves and the opponent's snapshots as they came over the wire, played back to
// the same result; the banner then offers to watch it.
TEST_F(BattleScreenTest, TheBattleIsKeptAsAReplayThatPlaysBackTheSame) {
  auto battle = start_battle(BattleMode::Survival);
  frames::ScriptedInput input;
  input.mouse_move(2, 420, 400).click(4, 420, 400).key(30, SDLK_UP).key(31, SDLK_SPACE);
  frames::set_scripted_input(input);
  for (int f = 0; f < 40; ++f) battle->frame();
  ASSERT_TRUE(opponent.send(make_state_update(sample_tower_snapshot("Bert", 12))));
  TowerSnapshot lost = sample_tower_snapshot("Bert", 11);
  lost.lost = true;
  ASSERT_TRUE(opponent.send(make_state_update(lost)));
  frames_until(*battle, [&] { return battle->rules().done; });
  ASSERT_TRUE(battle->rules().won);
  for (int f = 0; f < 2 * FPS && battle->last_replay_path().empty(); ++f) battle->frame();
  ASSERT_FALSE(battle->last_replay_path().empty());
  EXPECT_EQ(list_replays(dir.file("replays")).size(), 1u);

  ReplayReadResult read = read_replay_file(battle->last_replay_path());
  ASSERT_TRUE(read.file) << read.message;
  EXPECT_EQ(read.file->header.opponent, "Bert");
  EXPECT_EQ(read.file->header.result.pieces_placed, 2);
  BattleReplayPlayer player(*read.file);
  while (player.status() == ReplayStatus::Playing) player.step();
  EXPECT_EQ(player.status(), ReplayStatus::Ended) << player.message();
  EXPECT_TRUE(player.rules().won);
  ASSERT_TRUE(player.opponent());
  EXPECT_EQ(player.opponent()->cubes.size(), 11u);

  const layout::BannerLayout banner = layout::battle_banner_layout(1280, 860, 1.0);
  const layout::Rect watch = layout::replay_button_below(banner);
  battle->frame();
  EXPECT_NE(win.canvas().read_pixel(watch.center_x(), watch.y + 2), win.canvas().read_pixel(watch.center_x(), watch.y - 4))
      << "the button is drawn under the card";
  EXPECT_TRUE(win.canvas().save_png(
      (std::filesystem::current_path() / "test-artifacts" / "battle_banner_replay.png").string()));
}

// A battle unreadies its player, so an opponent back in the waiting room first
// cannot start the next battle while this one is still showing.
TEST_F(BattleScreenTest, ReadyFlagsDropWhenABattleStarts) {
  ASSERT_TRUE(own.send(make_ready(true)));
  ASSERT_TRUE(opponent.send(make_ready(true)));
  ASSERT_TRUE(opponent_receives(msg::START_GAME, std::chrono::seconds(2)));
  auto battle = start_battle();
  battle->frame();
  // The opponent is back in its waiting room: unready on entry, then ready.
  ASSERT_TRUE(opponent.send(make_ready(false)));
  ASSERT_TRUE(opponent.send(make_ready(true)));
  EXPECT_FALSE(opponent_receives(msg::START_GAME, std::chrono::milliseconds(400)));
}

// Escape asks before a running battle is left, and the battle plays on under the
// question: "Weiterspielen" goes back to it. Escape again, right to "Verlassen"
// and Return leave for the menu; the connection closes and the opponent wins.
TEST_F(BattleScreenTest, EscapeAsksAndLeavingHandsTheOpponentTheWin) {
  auto battle = start_battle();
  battle->frame();
  const layout::ChoiceCardLayout card = layout::choice_card_layout(1280, 860, 1.0);
  frames::ScriptedInput stay;
  stay.key(0, SDLK_ESCAPE).click(30, card.left_button.center_x(), card.left_button.center_y());
  stay.key(31, SDLK_LEFT);  // the piece steers again
  frames::set_scripted_input(stay);
  const double timer_before = battle->rules().control.piece_timer;
  const double ghost_before = battle->rules().control.target_x_offset;
  for (int f = 0; f < 32; ++f) ASSERT_FALSE(battle->frame().has_value()) << f;
  EXPECT_NEAR(battle->rules().control.piece_timer, timer_before - 32.0 / 60.0, 1e-9);
  EXPECT_LT(battle->rules().control.target_x_offset, ghost_before);
  EXPECT_TRUE(own.connected());

  frames::set_scripted_input(frames::ScriptedInput().key(0, SDLK_ESCAPE).key(1, SDLK_RIGHT).key(2, SDLK_RETURN));
  EXPECT_FALSE(battle->frame().has_value());
  EXPECT_FALSE(battle->frame().has_value());
  EXPECT_EQ(battle->frame(), BattleExit::Menu);
  EXPECT_FALSE(own.connected());
  EXPECT_TRUE(opponent_receives(msg::OPPONENT_DISCONNECTED, std::chrono::seconds(2)));
}

// A battle does not pause: the opponent plays on, so P and losing the focus leave
// the piece timer and the physics running.
TEST_F(BattleScreenTest, NeitherPNorFocusLossPausesABattle) {
  auto battle = start_battle();
  battle->frame();
  SDL_Event focus_lost{};
  focus_lost.type = SDL_WINDOWEVENT;
  focus_lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  frames::set_scripted_input(frames::ScriptedInput().key(0, SDLK_p).at(1, focus_lost));
  const double timer_before = battle->rules().control.piece_timer;
  for (int f = 0; f < 30; ++f) ASSERT_FALSE(battle->frame().has_value());
  EXPECT_NEAR(battle->rules().control.piece_timer, timer_before - 30.0 / 60.0, 1e-9);
  EXPECT_FALSE(battle->rules().done);
}

// The result card takes Space, Return and A only as a fresh press once it has
// been up half a second: not right after the end, not from a key held down from
// the battle. The fresh press then goes back to the lobby.
TEST_F(BattleScreenTest, AfterTheEndAFreshSpaceReturnsToTheLobby) {
  auto battle = start_battle();
  frames::set_scripted_input(frames::ScriptedInput().at(0, key_down(SDLK_RETURN)));  // held from the battle on
  battle->frame();
  ASSERT_TRUE(opponent.send(make_round_over_lost("Bert")));
  frames_until(*battle, [&] { return battle->rules().done; });
  ASSERT_TRUE(battle->rules().won);
  SDL_Event pad_a{};
  pad_a.type = SDL_CONTROLLERBUTTONDOWN;
  pad_a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  frames::ScriptedInput early;
  early.key(0, SDLK_SPACE).at(10, pad_a).at(40, key_down(SDLK_RETURN, 1)).at(42, key_down(SDLK_RETURN));
  frames::set_scripted_input(early);
  for (int f = 0; f < 45; ++f) ASSERT_FALSE(battle->frame().has_value()) << f;
  frames::set_scripted_input(frames::ScriptedInput().key(0, SDLK_SPACE));
  EXPECT_EQ(battle->frame(), BattleExit::Lobby);
  EXPECT_TRUE(own.connected());
  EXPECT_TRUE(opponent_receives(msg::LOBBY_STATE, std::chrono::seconds(2)));
}

// The match server going away mid-battle (the host's game closed, crashed or
// cut off): the battle ends at once as won, as when the opponent leaves, says
// that the connection was lost, and closes its socket rather than leaving it
// half-open; the way back to the lobby finds no connection (the battle loop
// then returns to the main menu).
TEST_F(BattleScreenTest, AVanishedServerEndsTheBattleAsWonAndClosesTheSocket) {
  auto battle = start_battle(BattleMode::Survival);
  battle->frame();
  const int port = server->port();
  server->stop();
  server.reset();
  opponent.disconnect();  // the one socket left to that port is the battle's own
  frames_until(*battle, [&] { return battle->rules().done; });
  ASSERT_TRUE(battle->rules().done);
  EXPECT_TRUE(battle->rules().won);
  EXPECT_EQ(battle->rules().pieces_placed, 0);
  const auto& texts = battle->effects().floating_texts;
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const FloatingText& t) { return t.text == "Verbindung zum Gegner verloren!"; }),
            1);
  EXPECT_FALSE(own.connected());
  EXPECT_TRUE(own.connection_lost());
  EXPECT_EQ(half_open_connections_to(port), 0);

  for (int i = 0; i < 10; ++i) ASSERT_FALSE(battle->frame());
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const FloatingText& t) { return t.text == "Verbindung zum Gegner verloren!"; }),
            1)
      << "the loss is told once";
  frames::set_scripted_input(frames::ScriptedInput().key(CARD_ARM_FRAMES, SDLK_SPACE));
  EXPECT_EQ(frames_until(*battle, [] { return false; }), BattleExit::Lobby);
  EXPECT_FALSE(own.connected());
}

// The player's own keys steer a battle as they steer solo: J took "Nach links"
// from the arrow key.
TEST_F(BattleScreenTest, ReboundKeysSteerTheBattle) {
  ASSERT_TRUE(rebind(controls, InputDevice::Keyboard, PlayAction::MoveLeft, 0, SDLK_j).ok);
  auto battle = start_battle();
  frames::set_scripted_input(frames::ScriptedInput().key(0, SDLK_LEFT).key(2, SDLK_j));
  battle->frame();
  battle->frame();
  EXPECT_EQ(battle->rules().control.target_x_offset, 0.0);
  battle->frame();
  EXPECT_LT(battle->rules().control.target_x_offset, 0.0);
}
