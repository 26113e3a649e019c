// The couch battle screen with SDL's virtual gamepads: the keyboard and mouse
// steer only the left player's piece, the pad only the right player's, a pad
// that plays for nobody steers nothing; pulling the pad out pauses the battle
// for both until a pad is back, and the pause then ends on the players' word.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/couch_match.h"
#include "display/game_controllers.h"
#include "game/couch_battle_screen.h"
#include "render/frame_runner.h"
#include "support/sdl_window.h"
#include "support/test_helpers.h"
#include "tools/virtual_pad.h"

using namespace wt;
using namespace wt::test;
using tools::VirtualPad;

namespace {

// SDL holds back pad events from a program without the input focus, which a
// headless window never has; the hint must be set before the subsystem starts.
struct BackgroundPads {
  BackgroundPads() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }
};

class CouchScreenTest : public WindowTest<1280, 860> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controllers.ok()) << SDL_GetError();
    frames::use_game_controllers(&controllers);
  }
  void TearDown() override { frames::use_game_controllers(nullptr); }

  std::unique_ptr<CouchBattle> start(BattleMode mode = BattleMode::Race) {
    CouchSettings s;
    s.names = {"Anna", "Bert"};
    s.piece_sequence = "IOTLJSZ";
    s.mode = mode;
    s.target_height = 15.0;
    auto battle = std::make_unique<CouchBattle>(win.canvas(), s, CouchBattleOptions{[] { return 1.0; }, {}, KeyBindings::standard()});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(battle->frame());
    return battle;
  }

  // One tap of a pad button: down in one frame, up in the next.
  static void tap(CouchBattle& battle, VirtualPad& pad, SDL_GameControllerButton button) {
    pad.button(button, true);
    EXPECT_FALSE(battle.frame());
    pad.button(button, false);
    EXPECT_FALSE(battle.frame());
  }
  static void frames(CouchBattle& battle, int n, frames::ScriptedInput in = {}) {
    frames::set_scripted_input(std::move(in));
    for (int i = 0; i < n; ++i) EXPECT_FALSE(battle.frame());
    frames::clear_scripted_input();
  }

  BackgroundPads hint;
  GameControllers controllers;
  ScriptedFrames scripted;
};

double aim(const CouchBattle& b, int side) { return b.match().side(side).control.target_x_offset; }
int placed(const CouchBattle& b, int side) { return b.match().side(side).pieces_placed; }

}  // namespace

TEST_F(CouchScreenTest, EachPlayersInputMovesOnlyTheirOwnPiece) {
  VirtualPad right_pad;
  ASSERT_TRUE(right_pad.ok()) << SDL_GetError();
  auto battle = start();
  ASSERT_FALSE(battle->paused());

  frames(*battle, 4, frames::ScriptedInput().key(0, SDLK_RIGHT).key(2, SDLK_RIGHT));
  EXPECT_DOUBLE_EQ(aim(*battle, 0), 2 * BATTLE_KEY_STEP);
  EXPECT_DOUBLE_EQ(aim(*battle, 1), 0.0);

  tap(*battle, right_pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_DOUBLE_EQ(aim(*battle, 0), 2 * BATTLE_KEY_STEP);
  EXPECT_LT(aim(*battle, 1), 0.0);
  const double right_aim = aim(*battle, 1);

  // The pointer aims the left piece from the left tower's centre.
  frames(*battle, 2, frames::ScriptedInput().mouse_move(0, 1280 / 2 - 240 + 50, 400));
  EXPECT_DOUBLE_EQ(aim(*battle, 0), 50.0);
  EXPECT_DOUBLE_EQ(aim(*battle, 1), right_aim);

  // Drops: Space for the left, A for the right; a second pad plays for nobody.
  frames(*battle, 2, frames::ScriptedInput().key(0, SDLK_SPACE));
  EXPECT_EQ(placed(*battle, 0), 1);
  EXPECT_EQ(placed(*battle, 1), 0);
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(battle->frame());  // the drop cooldown
  tap(*battle, right_pad, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(placed(*battle, 0), 1);
  EXPECT_EQ(placed(*battle, 1), 1);
  VirtualPad spare;
  ASSERT_TRUE(spare.ok());
  frames(*battle, 2);
  EXPECT_TRUE(battle->paused()) << "a pad plugged in pauses (it now plays for the left player)";
  frames(*battle, 2, frames::ScriptedInput().key(0, SDLK_p));
  ASSERT_FALSE(battle->paused());
  const double left_aim = aim(*battle, 0);
  tap(*battle, spare, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_GT(aim(*battle, 0), left_aim);
  EXPECT_DOUBLE_EQ(aim(*battle, 1), right_aim);
}

TEST_F(CouchScreenTest, PullingThePadOutPausesBothUntilItIsBack) {
  auto pad = std::make_unique<VirtualPad>();
  ASSERT_TRUE(pad->ok()) << SDL_GetError();
  auto battle = start(BattleMode::Survival);
  const double timer = battle->match().side(0).control.piece_timer;
  pad.reset();  // pulled out
  frames(*battle, 3);
  ASSERT_TRUE(battle->paused());
  const double paused_at[2] = {battle->match().side(0).control.piece_timer,
                               battle->match().side(1).control.piece_timer};
  EXPECT_LT(paused_at[0], timer);
  // P, Escape and "Weiter" cannot go on without player 2's pad; nothing moves.
  frames(*battle, 30, frames::ScriptedInput().key(0, SDLK_p).key(5, SDLK_ESCAPE).key(10, SDLK_RIGHT));
  EXPECT_TRUE(battle->paused());
  EXPECT_DOUBLE_EQ(battle->match().side(0).control.piece_timer, paused_at[0]);
  EXPECT_DOUBLE_EQ(battle->match().side(1).control.piece_timer, paused_at[1]);
  EXPECT_DOUBLE_EQ(aim(*battle, 0), 0.0);

  VirtualPad back;
  ASSERT_TRUE(back.ok());
  frames(*battle, 3);
  EXPECT_TRUE(battle->paused()) << "the players say when to go on";
  tap(*battle, back, SDL_CONTROLLER_BUTTON_START);
  EXPECT_FALSE(battle->paused());
  frames(*battle, 2);
  EXPECT_LT(battle->match().side(1).control.piece_timer, paused_at[1]);
  tap(*battle, back, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_GT(aim(*battle, 1), 0.0);
  EXPECT_DOUBLE_EQ(aim(*battle, 0), 0.0);
}
