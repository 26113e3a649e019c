// The focus of menu screens and dialogs: which widget a key or gamepad move
// leads to, what each event means for the focus, what the screen gets to see,
// and the left stick read as the D-pad.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "display/game_controllers.h"
#include "ui/focus.h"
#include "ui/widgets.h"
#include "support/test_helpers.h"

using namespace wt;

namespace {

using test::key;
using test::pad;

SDL_Event press_at(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

FocusItem at(int x, int y, int w, int h) {
  static int ids[16];
  static int next = 0;
  return {&ids[next++ % 16], {x, y, w, h}, 8, FocusItem::Kind::Button, nullptr};
}

}  // namespace

// A card like the lobby's: two tabs with a small one up in the right corner, a
// full-width field, a row of two buttons, and a small button far right just
// below the field's level.
TEST(FocusRule, MovesInScreenOrderAndToTheNearestWidgetInADirection) {
  const std::vector<FocusItem> items{
      at(0, 60, 100, 40),    // 0 left tab
      at(110, 60, 100, 40),  // 1 right tab
      at(170, 0, 40, 40),    // 2 corner tab, above the right tab
      at(0, 120, 210, 40),   // 3 full-width field
      at(0, 180, 100, 40),   // 4 row, left
      at(110, 180, 100, 40), // 5 row, right
      at(400, 150, 40, 40),  // 6 far right, just below the field's centre
  };
  const std::optional<std::size_t> none;
  const struct {
    const char* what;
    std::optional<std::size_t> from;
    FocusMove move;
    std::optional<std::size_t> to;
  } cases[] = {
      {"nothing focused: any move starts at the first", none, FocusMove::Down, 0},
      {"nothing focused: Shift+Tab starts at the last", none, FocusMove::Previous, 6},
      {"Tab goes on in list order", 3, FocusMove::Next, 4},
      {"Tab wraps", 6, FocusMove::Next, 0},
      {"Shift+Tab wraps", 0, FocusMove::Previous, 6},
      {"right along a row", 0, FocusMove::Right, 1},
      {"up to the corner tab, though it is off to the side", 0, FocusMove::Up, 2},
      {"down from the corner: the tab below, not the one beside", 2, FocusMove::Down, 1},
      {"down from a tab to the field that spans it", 1, FocusMove::Down, 3},
      // Both row buttons lie straight below (the earlier wins the tie); the far-right
      // one is nearer downwards but far to the side.
      {"down from the field", 3, FocusMove::Down, 4},
      {"up from the row's right button: the field", 5, FocusMove::Up, 3},
      {"left from the row's right button", 5, FocusMove::Left, 4},
      {"nothing further left: it stays", 4, FocusMove::Left, 4},
      {"nothing below the far-right button: it stays", 6, FocusMove::Down, 6},
      {"right from the row reaches the far-right button", 5, FocusMove::Right, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(next_focus(items, c.from, c.move), c.to);
  }
  EXPECT_EQ(next_focus({}, none, FocusMove::Next), none);
}

TEST(FocusRule, WhatEachEventAsksOfTheFocus) {
  using K = FocusInput::Kind;
  SDL_Event click = press_at(5, 5);
  const struct {
    const char* what;
    SDL_Event event;
    bool typing;
    K kind;
    FocusMove move;
  } cases[] = {
      {"Tab", key(SDLK_TAB), false, K::Move, FocusMove::Next},
      {"Shift+Tab", key(SDLK_TAB, SDL_KEYDOWN, 0, KMOD_LSHIFT), true, K::Move, FocusMove::Previous},
      {"arrow, also while typing", key(SDLK_DOWN), true, K::Move, FocusMove::Down},
      {"held arrow repeats", key(SDLK_LEFT, SDL_KEYDOWN, 1), false, K::Move, FocusMove::Left},
      {"Return presses", key(SDLK_RETURN), false, K::Press, {}},
      {"keypad Enter presses", key(SDLK_KP_ENTER), false, K::Press, {}},
      {"Space presses", key(SDLK_SPACE), false, K::Press, {}},
      {"Space while typing is a blank", key(SDLK_SPACE), true, K::None, {}},
      {"Return while typing is the field's", key(SDLK_RETURN), true, K::None, {}},
      {"Alt+Return is the fullscreen switch", key(SDLK_RETURN, SDL_KEYDOWN, 0, KMOD_LALT), false, K::None, {}},
      {"a held Return presses once", key(SDLK_RETURN, SDL_KEYDOWN, 1), false, K::None, {}},
      {"Return let go", key(SDLK_RETURN, SDL_KEYUP), false, K::Release, {}},
      {"Escape stays Escape", key(SDLK_ESCAPE), false, K::None, {}},
      {"D-pad up", pad(SDL_CONTROLLER_BUTTON_DPAD_UP), false, K::Move, FocusMove::Up},
      {"D-pad right", pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), true, K::Move, FocusMove::Right},
      {"A presses, also on a field", pad(SDL_CONTROLLER_BUTTON_A), true, K::Press, {}},
      {"A let go", pad(SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLERBUTTONUP), false, K::Release, {}},
      {"B goes back", pad(SDL_CONTROLLER_BUTTON_B), false, K::Back, {}},
      {"Back goes back", pad(SDL_CONTROLLER_BUTTON_BACK), false, K::Back, {}},
      {"D-pad let go", pad(SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLERBUTTONUP), false, K::None, {}},
      {"X", pad(SDL_CONTROLLER_BUTTON_X), false, K::None, {}},
      {"mouse press", click, false, K::None, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FocusInput input = focus_input(c.event, c.typing);
    EXPECT_EQ(input.kind, c.kind);
    if (c.kind == K::Move) {
      EXPECT_EQ(input.move, c.move);
    }
  }
}

// A field and two buttons: what the screen's own handling gets to see.
class FocusRingTest : public ::testing::Test {
 protected:
  TextInputField field{20, 20, 200, 40, "Name:"};
  PastelButton ok{20, 80, 90, 40, "OK"};
  PastelButton hold{130, 80, 90, 40, "Halten"};
  FocusRing ring;

  std::vector<FocusItem> items() { return {focus_item(field), focus_item(ok), hold_item(hold)}; }
  std::vector<SDL_Event> route(const SDL_Event& e) { return ring.route(e, items()); }
};

TEST_F(FocusRingTest, FirstMoveShowsTheRingAndTheFocusedFieldTakesText) {
  EXPECT_FALSE(ring.visible());
  EXPECT_TRUE(route(key(SDLK_TAB)).empty());
  EXPECT_TRUE(ring.visible());
  EXPECT_EQ(ring.focused(), &field);
  EXPECT_TRUE(field.active);

  // Typing: Space is the field's blank, not a press.
  const std::vector<SDL_Event> space = route(key(SDLK_SPACE));
  ASSERT_EQ(space.size(), 1u);
  EXPECT_EQ(space[0].key.keysym.sym, SDLK_SPACE);

  // Moving on takes the typing focus away.
  EXPECT_TRUE(route(pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)).empty());
  EXPECT_EQ(ring.focused(), &ok);
  EXPECT_FALSE(field.active);
}

TEST_F(FocusRingTest, PressingTheFocusedButtonClicksItAndBGoesBackAsEscape) {
  route(key(SDLK_TAB));
  route(key(SDLK_TAB));
  ASSERT_EQ(ring.focused(), &ok);
  for (const SDL_Event& press : {key(SDLK_RETURN), pad(SDL_CONTROLLER_BUTTON_A)}) {
    const std::vector<SDL_Event> click = route(press);
    ASSERT_EQ(click.size(), 2u);
    EXPECT_EQ(click[1].type, static_cast<Uint32>(SDL_MOUSEBUTTONUP));
    // The button's own click handling takes it; the field drops nothing it had.
    EXPECT_TRUE(ok.handle_event(click[0]));
    EXPECT_FALSE(hold.handle_event(click[0]));
  }
  const std::vector<SDL_Event> back = route(pad(SDL_CONTROLLER_BUTTON_B));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].type, static_cast<Uint32>(SDL_KEYDOWN));
  EXPECT_EQ(back[0].key.keysym.sym, SDLK_ESCAPE);
}

TEST_F(FocusRingTest, WithoutTheRingKeysKeepTheirMeaningAndAShowsIt) {
  const std::vector<SDL_Event> enter = route(key(SDLK_RETURN));
  ASSERT_EQ(enter.size(), 1u);
  EXPECT_EQ(enter[0].key.keysym.sym, SDLK_RETURN);
  EXPECT_TRUE(route(pad(SDL_CONTROLLER_BUTTON_A)).empty());
  EXPECT_TRUE(ring.visible());
  EXPECT_EQ(ring.focused(), &field);
}

TEST_F(FocusRingTest, AMousePressHidesTheRingAndAClickedFieldTakesTheFocus) {
  route(key(SDLK_TAB));
  route(key(SDLK_TAB));
  const SDL_Event into_field = press_at(30, 30);
  const std::vector<SDL_Event> passed = route(into_field);
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_FALSE(ring.visible());
  field.handle_event(passed[0]);
  ASSERT_TRUE(field.active);
  // The next move goes on from the field the mouse chose.
  route(key(SDLK_TAB));
  EXPECT_EQ(ring.focused(), &ok);
  EXPECT_FALSE(field.active);
}

TEST_F(FocusRingTest, AHoldButtonIsHeldWhileThePressIsDown) {
  route(key(SDLK_TAB, SDL_KEYDOWN, 0, KMOD_SHIFT));
  ASSERT_EQ(ring.focused(), &hold);
  EXPECT_TRUE(route(pad(SDL_CONTROLLER_BUTTON_A)).empty());  // no click: it is polled
  EXPECT_TRUE(ring.hold_down(&hold));
  route(pad(SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLERBUTTONUP));
  EXPECT_FALSE(ring.hold_down(&hold));
  route(key(SDLK_SPACE));
  EXPECT_TRUE(ring.hold_down(&hold));
  route(key(SDLK_LEFT));  // moving away lets go
  EXPECT_FALSE(ring.hold_down(&hold));
}

// The left stick as the D-pad, with a dead zone and a gap between pressing and
// letting go.
TEST(GamepadStick, PressesAndReleasesTheDpad) {
  StickState state;
  struct Step {
    Uint8 axis;
    Sint16 value;
    std::vector<std::pair<Uint8, bool>> expected;  // button, pressed
  };
  const Uint8 X = SDL_CONTROLLER_AXIS_LEFTX, Y = SDL_CONTROLLER_AXIS_LEFTY;
  const Step steps[] = {
      {X, 4000, {}},                                                    // drift inside the dead zone
      {X, 12000, {}},                                                   // not far enough to press
      {X, 20000, {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true}}},
      {X, 25000, {}},                                                   // still pressed
      {X, 12000, {}},                                                   // back between: still pressed
      {X, 8000, {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false}}},           // inside the dead zone: let go
      {X, -32768, {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, true}}},
      {X, 32767, {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, false}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true}}},
      {Y, -20000, {{SDL_CONTROLLER_BUTTON_DPAD_UP, true}}},             // the other axis on its own
      {Y, 20000, {{SDL_CONTROLLER_BUTTON_DPAD_UP, false}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, true}}},
      {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},                          // the right stick is not the D-pad
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << int(step.axis) << " at " << step.value);
    SDL_ControllerAxisEvent motion{};
    motion.type = SDL_CONTROLLERAXISMOTION;
    motion.which = 7;
    motion.axis = step.axis;
    motion.value = step.value;
    const std::vector<SDL_Event> events = stick_as_dpad(motion, state);
    ASSERT_EQ(events.size(), step.expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      const bool down = step.expected[i].second;
      EXPECT_EQ(events[i].type, static_cast<Uint32>(down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP));
      EXPECT_EQ(events[i].cbutton.button, step.expected[i].first);
      EXPECT_EQ(events[i].cbutton.which, 7);
    }
  }
}
