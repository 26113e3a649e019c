// The play screens' controls: which event does what to the piece under control.
#include <gtest/gtest.h>

#include <optional>

#include "game/play_input.h"
#include "support/test_helpers.h"

using namespace wt;
using Kind = PieceCommand::Kind;

namespace {

using test::key;
using test::pad;

// The event is zeroed first, so fields a test does not set have a known value.
SDL_Event button(Uint8 which) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = which;
  return e;
}

// SDL reports a positive y for turning the wheel away from the user. With SDL_MOUSEWHEEL_FLIPPED
// the sign is reversed, which the code under test has to undo.
SDL_Event wheel(int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = direction;
  return e;
}

SDL_Event motion(int x) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  return e;
}

}  // namespace

TEST(PlayInput, EventsMapToPieceCommands) {
  // An empty kind means that the event must give no command; steps is not compared then.
  struct Case {
    const char* what;
    SDL_Event event;
    std::optional<Kind> kind;
    int steps;
  };
  // The runaway wheel shows the limit on steps: 1001 and 5 both leave 1 when divided by 4, so the
  // piece ends in the same position after 5 steps as after 1001.
  const Case cases[] = {
      {"left arrow", key(SDLK_LEFT), Kind::Nudge, -1},
      {"A", key(SDLK_a), Kind::Nudge, -1},
      {"right arrow", key(SDLK_RIGHT), Kind::Nudge, 1},
      {"D", key(SDLK_d), Kind::Nudge, 1},
      {"up arrow", key(SDLK_UP), Kind::Rotate, 1},
      {"R", key(SDLK_r), Kind::Rotate, 1},
      {"space", key(SDLK_SPACE), Kind::Drop, 0},
      {"left click", button(SDL_BUTTON_LEFT), Kind::Drop, 0},
      {"right click", button(SDL_BUTTON_RIGHT), Kind::Rotate, 1},
      {"wheel away", wheel(1), Kind::Rotate, 1},
      {"wheel towards", wheel(-2), Kind::Rotate, -2},
      {"flipped wheel away", wheel(1, SDL_MOUSEWHEEL_FLIPPED), Kind::Rotate, -1},
      {"runaway wheel: one full turn at most, same end position", wheel(1001), Kind::Rotate, 5},
      {"sideways wheel", wheel(0), std::nullopt, 0},
      {"held key repeating", key(SDLK_SPACE, SDL_KEYDOWN, 1), std::nullopt, 0},
      {"key release", key(SDLK_SPACE, SDL_KEYUP), std::nullopt, 0},
      {"middle click", button(SDL_BUTTON_MIDDLE), std::nullopt, 0},
      {"other key", key(SDLK_q), std::nullopt, 0},
      {"D-pad left", pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Kind::Nudge, -1},
      {"D-pad right", pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), Kind::Nudge, 1},
      {"D-pad up turns like the up arrow", pad(SDL_CONTROLLER_BUTTON_DPAD_UP), Kind::Rotate, 1},
      {"D-pad down", pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), std::nullopt, 0},
      {"right shoulder", pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), Kind::Rotate, 1},
      {"Y", pad(SDL_CONTROLLER_BUTTON_Y), Kind::Rotate, 1},
      {"left shoulder turns back", pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), Kind::Rotate, -1},
      {"X turns back", pad(SDL_CONTROLLER_BUTTON_X), Kind::Rotate, -1},
      {"A drops", pad(SDL_CONTROLLER_BUTTON_A), Kind::Drop, 0},
      {"A let go", pad(SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLERBUTTONUP), std::nullopt, 0},
      {"B", pad(SDL_CONTROLLER_BUTTON_B), std::nullopt, 0},
      {"Start (the pause's)", pad(SDL_CONTROLLER_BUTTON_START), std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty view is enough because no case here is a pointer movement, the one event whose
    // result is checked against the view, in the next test.
    const std::optional<PieceCommand> command = piece_command(c.event, {});
    // Stops the test on a mismatch, so that *c.kind below is not read while empty.
    ASSERT_EQ(command.has_value(), c.kind.has_value());
    if (!command) continue;
    EXPECT_EQ(command->kind, *c.kind);
    EXPECT_EQ(command->steps, c.steps);
  }
}

TEST(PlayInput, PointerSteersRelativeToTheOwnTower) {
  // Solo at scale 2 in a 2560-wide window: 100 px right of the centre is 50 world px.
  EXPECT_DOUBLE_EQ(piece_command(motion(1380), {2560, 2.0, 0.0})->x_offset, 50.0);
  // Battle: the own tower sits 240 world px left of the centre.
  EXPECT_DOUBLE_EQ(piece_command(motion(400), {1280, 1.0, -240.0})->x_offset, 0.0);
  // Far outside the plate: clamped to the ghost's range.
  EXPECT_DOUBLE_EQ(piece_command(motion(5000), {1280, 1.0, 0.0})->x_offset, MAX_OFFSET);
}

TEST(PlayInput, HeldKeysFollowPressAndReleaseAndLetGoOnFocusLoss) {
  HeldKeyTracker keys;
  keys.on_event(key(SDLK_LEFT));
  keys.on_event(key(SDLK_d));
  EXPECT_TRUE(keys.held().left);
  EXPECT_TRUE(keys.held().right);

  // Arrow and letter are one key together: releasing one of them keeps it held.
  keys.on_event(key(SDLK_a));
  // A is still down, so left stays held. One flag per direction would be cleared here; the tracker
  // has to know each key separately.
  keys.on_event(key(SDLK_LEFT, SDL_KEYUP));
  EXPECT_TRUE(keys.held().left);
  keys.on_event(key(SDLK_a, SDL_KEYUP));
  EXPECT_FALSE(keys.held().left);

  // D is still down at this point and no release for it is sent, so the focus loss alone has to
  // clear it. Otherwise the piece would keep moving after the player has switched windows.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  keys.on_event(focus);
  EXPECT_FALSE(keys.held().right);

  // The D-pad (and the stick, which arrives as the D-pad) is held like the arrows.
  keys.on_event(pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
  EXPECT_TRUE(keys.held().right);
  // Keyboard and gamepad also count separately: pressing and releasing the right arrow must not
  // end the hold of the D-pad, which lasts until its own release.
  keys.on_event(key(SDLK_RIGHT));
  keys.on_event(key(SDLK_RIGHT, SDL_KEYUP));
  EXPECT_TRUE(keys.held().right);
  keys.on_event(pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLERBUTTONUP));
  EXPECT_FALSE(keys.held().right);
  keys.on_event(pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
  // Focus loss clears gamepad holds as well as keys.
  keys.on_event(focus);
  EXPECT_FALSE(keys.held().left);
}

TEST(PlayInput, LeavingByWindowEscapeOrTheGamepadsBackButton) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(leave_request(quit));
  EXPECT_TRUE(leave_request(key(SDLK_ESCAPE)));
  EXPECT_TRUE(leave_request(pad(SDL_CONTROLLER_BUTTON_BACK)));
  EXPECT_FALSE(leave_request(pad(SDL_CONTROLLER_BUTTON_B)));  // B next to A must not end a game
  // Only the press asks to leave; the release that follows it must not ask a second time.
  EXPECT_FALSE(leave_request(pad(SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLERBUTTONUP)));
  EXPECT_FALSE(leave_request(key(SDLK_ESCAPE, SDL_KEYUP)));
}

TEST(PlayInput, PauseRequestsFromKeyGamepadAndFocus) {
  SDL_Event start{}, back{}, focus_lost{}, focus_gained{};
  start.type = back.type = SDL_CONTROLLERBUTTONDOWN;
  start.cbutton.button = SDL_CONTROLLER_BUTTON_START;
  back.cbutton.button = SDL_CONTROLLER_BUTTON_BACK;
  focus_lost.type = focus_gained.type = SDL_WINDOWEVENT;
  focus_lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  focus_gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  // Escape and the Back button give no pause request because they are leave requests. A repeating
  // P is ignored too, or holding the key would switch the pause on and off.
  const struct {
    SDL_Event event;
    std::optional<PauseRequest> request;
  } cases[] = {
      {key(SDLK_p), PauseRequest::Toggle},     {key(SDLK_p, SDL_KEYDOWN, 1), std::nullopt},
      {key(SDLK_p, SDL_KEYUP), std::nullopt},  {key(SDLK_ESCAPE), std::nullopt},
      {start, PauseRequest::Toggle},           {back, std::nullopt},
      {focus_lost, PauseRequest::FocusLost},   {focus_gained, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pause_request(c.event), c.request) << c.event.type;
}

// Toggle pauses and continues; losing the focus only ever pauses; an ended game
// does not pause, but a paused one always continues.
TEST(PauseRule, ToggleFocusLossAndEndedGame) {
  // The second argument tells whether the game may be paused now. The result tells whether the
  // request was accepted, not whether the game is paused: a toggle that continues the game returns
  // true and leaves paused false.
  PauseRule rule;
  EXPECT_FALSE(rule.request(PauseRequest::Toggle, false));
  EXPECT_FALSE(rule.request(PauseRequest::FocusLost, false));
  EXPECT_FALSE(rule.paused);
  EXPECT_TRUE(rule.request(PauseRequest::FocusLost, true));
  EXPECT_TRUE(rule.paused);
  // A focus loss during a pause is accepted but changes nothing; treating it as a toggle would let
  // the game run on unattended.
  EXPECT_TRUE(rule.request(PauseRequest::FocusLost, true));
  EXPECT_TRUE(rule.paused);
  // Pausing is no longer allowed here, yet the toggle still continues. If the flag blocked this
  // too, a game could stay paused for good.
  EXPECT_TRUE(rule.request(PauseRequest::Toggle, false));
  EXPECT_FALSE(rule.paused);
  EXPECT_TRUE(rule.request(PauseRequest::Toggle, true));
  EXPECT_TRUE(rule.paused);
  EXPECT_TRUE(rule.request(PauseRequest::Toggle, true));
  EXPECT_FALSE(rule.paused);
}
