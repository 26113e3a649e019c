// Button and text field behaviour: events in, fields out, on the settable clock.
#include <SDL.h>
#include <gtest/gtest.h>


#include "core/clock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/widgets.h"

namespace wt {
namespace {

// Value-initialised, so the fields not set here are zero; the same holds for the other event
// builders below.
SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event press(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event typed(const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event holds a fixed char array: a longer text is cut to fit and still ends in a
  // terminator.
  SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
  return e;
}

// Sound names are collected in one string, each followed by a space, so a single comparison checks
// both their order and their number.
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock::set_ticks_ms(50'000);
    // The callback captures this, so TearDown has to replace it before the fixture is destroyed.
    set_widget_sound([this](std::string_view name) { sounds += std::string(name) + " "; });
  }
  void TearDown() override {
    set_widget_sound({});
    clock::set_ticks_ms(std::nullopt);
    // SDL keeps the modifier state globally; a Ctrl left set here would reach the next test.
    SDL_SetModState(KMOD_NONE);
  }
  std::string sounds;
};

// ---- button ---------------------------------------------------------------------

TEST_F(WidgetTest, ButtonHoverAreaIsOnePixelSmallerThanItsClickArea) {
  // Measured from the button's outermost pixels, hovering reaches 2 pixels out and clicking 3. On
  // the left, 98 does both, 97 only clicks and 96 does neither; on the right the same steps fall
  // at 301, 302 and 303.
  struct Case {
    int x, y;
    bool hovers, clicks;
  };
  // The button covers x 100..299 and y 100..149.
  const std::vector<Case> cases{
      {150, 120, true, true}, {98, 120, true, true},   {97, 120, false, true},  {96, 120, false, false},
      {301, 120, true, true}, {302, 120, false, true}, {303, 120, false, false}, {150, 97, false, true},
      {150, 151, true, true}, {150, 152, false, true}, {150, 153, false, false},
  };
  for (const Case& c : cases) {
    // A new button for each case, so no hover or squash is carried over from the point before.
    PastelButton button(100, 100, 200, 50, "Start");
    // Motion reports false even when it starts a hover; only an accepted press returns true.
    EXPECT_FALSE(button.handle_event(motion(c.x, c.y)));
    EXPECT_EQ(button.is_hovered, c.hovers) << c.x << "," << c.y;
    EXPECT_EQ(button.handle_event(press(c.x, c.y)), c.clicks) << c.x << "," << c.y;
    EXPECT_EQ(button.click_squash, c.clicks ? 1.0 : 0.0);
  }
}

TEST_F(WidgetTest, ButtonPlaysHoverOnEnteringAndClickOnLeftPressOnly) {
  PastelButton button(100, 100, 200, 50, "Start");
  button.handle_event(motion(150, 120));
  // The field is in seconds: the fixture's 50'000 ms read as 50.0, and after the 500 ms step a new
  // entry reads 50.5.
  EXPECT_EQ(button.hover_start_time, 50.0);
  clock::advance_ms(500);
  button.handle_event(motion(160, 120));  // still inside: no new hover
  EXPECT_EQ(button.hover_start_time, 50.0);
  // The right button is refused inside the area too, and adds no second "click" to the sounds
  // compared at the end.
  EXPECT_FALSE(button.handle_event(press(150, 120, SDL_BUTTON_RIGHT)));
  EXPECT_TRUE(button.handle_event(press(150, 120)));
  button.handle_event(motion(10, 10));
  EXPECT_FALSE(button.is_hovered);
  button.handle_event(motion(150, 120));
  EXPECT_EQ(button.hover_start_time, 50.5);
  EXPECT_EQ(sounds, "hover click hover ");
}

TEST_F(WidgetTest, PressSquashPlaysOutOverNineDrawnFrames) {
  // Pressed without hovering: both sides shrink by 4 % of the remaining squash.
  PastelButton button(100, 100, 200, 50, "Start");
  button.handle_event(press(150, 120));
  // Frame 0 shows the full squash: 200 * 0.96 = 192 and 50 * 0.96 = 48. The clock stands still in
  // this loop, so the squash fades per animate() call and not by time; a second call in one frame
  // would shift the whole table.
  const std::vector<std::pair<int, int>> sizes{{192, 48}, {193, 48}, {194, 48}, {195, 48}, {196, 49},
                                               {197, 49}, {198, 49}, {199, 49}, {200, 50}, {200, 50}};
  for (std::size_t frame = 0; frame < sizes.size(); ++frame) {
    const SDL_Rect drawn = posed_rect(button.rect, button.animate());
    EXPECT_EQ(drawn.w, sizes[frame].first) << "frame " << frame;
    EXPECT_EQ(drawn.h, sizes[frame].second) << "frame " << frame;
    // Halves are integer divisions: a width of 193 has half 96, so x must be 104 for the sum to
    // stay 200.
    EXPECT_EQ(drawn.x + drawn.w / 2, 200) << "stays centred";
  }
  EXPECT_EQ(button.click_squash, 0.0);

  // Pressed while hovered, at the moment of entering (no wobble yet): 5.28 % smaller.
  button.handle_event(motion(150, 120));
  // The clock has not moved since the motion event, so the sine in the wobble is still 0 and only
  // the squash shows. The width is 200 * 0.9472 = 189.44, drawn as 189.
  button.handle_event(press(150, 120));
  const ButtonPose pose = button.animate();
  EXPECT_NEAR(pose.scale_x, 1 - 0.0528, 1e-12);
  EXPECT_NEAR(pose.scale_y, 1 - 0.0528, 1e-12);
  EXPECT_EQ(posed_rect(button.rect, pose).w, 189);
}

TEST_F(WidgetTest, HoverWobbleRunsOnTheClock) {
  PastelButton button(100, 100, 200, 50, "Start");
  button.handle_event(motion(150, 120));
  clock::advance_ms(100);  // wobble = sin(1.6) * e^-0.65 = 0.522
  const SDL_Rect drawn = posed_rect(button.rect, button.animate());
  // The wobble pulls the sides in opposite directions: the width grows from 200 to 203 while the
  // height shrinks from 50 to 49.
  EXPECT_EQ(drawn.w, 203);
  EXPECT_EQ(drawn.h, 49);
  EXPECT_EQ(drawn.y, 100);  // lifted by 1 pixel: centre 124, half height 24
  // 5.1 s after entering, the damping factor is about e^-33, too small to move a pixel.
  clock::advance_ms(5'000);  // long settled
  EXPECT_EQ(posed_rect(button.rect, button.animate()).w, 200);
  // Half of 8 would be 4, so both sides are raised to the minimum.
  EXPECT_EQ(posed_rect({0, 0, 8, 8}, ButtonPose{0.5, 0.5, 0}).w, 10);  // never below 10 x 10
}

TEST_F(WidgetTest, ButtonContentLayout) {
  struct Case {
    const char* what;
    SDL_Rect drawn;
    bool icon, caption;
    TextSize text;
    std::optional<SDL_Rect> icon_at;
    SDL_Rect caption_at;
  };
  // Icon, a gap of 8 and caption form one group. In the first case it is 23 + 8 + 100 = 131 wide
  // and starts at (200 - 131) / 2 = 34; the caption follows at 34 + 23 + 8 = 65. With 8 pixels
  // kept free at each end, the second caption gets 200 - 16 - 31 = 153. In the third only 13 would
  // remain, so the caption keeps its 100 and the group starts at -35.5, rounded down to -36.
  const std::vector<Case> cases{
      {"icon and caption centred as a group", {0, 0, 200, 50}, true, true, {100, 20}, SDL_Rect{34, 13, 23, 23},
       {65, 15, 100, 20}},
      {"caption squeezed to the room", {10, 0, 200, 50}, true, true, {300, 20}, SDL_Rect{18, 13, 23, 23},
       {49, 15, 153, 20}},
      {"room of 20 or less: no squeeze", {0, 0, 60, 50}, true, true, {100, 20}, SDL_Rect{-36, 13, 23, 23},
       {-5, 15, 100, 20}},
      {"caption only", {0, 0, 120, 40}, false, true, {150, 18}, std::nullopt, {8, 11, 104, 18}},
      {"icon only", {0, 0, 50, 50}, true, false, {0, 0}, SDL_Rect{11, 11, 27, 27}, {0, 0, 0, 0}},
      {"small icon stays 14", {0, 0, 20, 20}, true, false, {0, 0}, SDL_Rect{3, 3, 14, 14}, {0, 0, 0, 0}},
  };
  const auto same = [](const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  for (const Case& c : cases) {
    const ButtonContent got = layout_button_content(c.drawn, c.icon, c.caption, c.text);
    // Fatal on a mismatch, because the icon is dereferenced below.
    ASSERT_EQ(got.icon.has_value(), c.icon_at.has_value()) << c.what;
    if (c.icon_at) {
      EXPECT_TRUE(same(*got.icon, *c.icon_at)) << c.what << ": icon at " << got.icon->x << "," << got.icon->y << " size "
                                               << got.icon->w;
    }
    EXPECT_TRUE(same(got.caption, c.caption_at)) << c.what << ": caption at " << got.caption.x << "," << got.caption.y
                                                 << " width " << got.caption.w;
  }
}

// ---- text field -----------------------------------------------------------------

TEST_F(WidgetTest, PasswordFieldMasksAndTheEyeTogglesWithoutTakingFocus) {
  TextInputField field(100, 100, 300, 44, "Passwort", "abcde", /*is_password=*/true);
  // The eye sits 6 pixels inside the field: x = 400 - 6 - 34 = 360, y = 100 + 6, height 44 - 12 =
  // 32.
  const SDL_Rect eye = field.eye_rect();
  EXPECT_EQ(eye.x, 360);
  EXPECT_EQ(eye.y, 106);
  EXPECT_EQ(eye.w, 34);
  EXPECT_EQ(eye.h, 32);
  EXPECT_EQ(field.shown_text(), "•••••");
  EXPECT_EQ(field.eye_icon_name(), "eye");

  // True means the eye took the click. A press that only gives or drops the focus returns false,
  // as the next presses show.
  EXPECT_TRUE(field.handle_event(press(365, 120)));
  EXPECT_FALSE(field.active);
  EXPECT_EQ(field.shown_text(), "abcde");
  EXPECT_EQ(field.eye_icon_name(), "eye-off");
  EXPECT_EQ(sounds, "click ");

  EXPECT_FALSE(field.handle_event(press(150, 120)));
  EXPECT_TRUE(field.active);
  EXPECT_FALSE(field.handle_event(press(50, 50)));
  EXPECT_FALSE(field.active);
  TextInputField plain(100, 100, 300, 44, "Name", "ab");
  plain.handle_event(press(365, 120));  // no eye on plain fields: an ordinary focus click
  EXPECT_TRUE(plain.active);
  EXPECT_EQ(plain.shown_text(), "ab");
}

TEST_F(WidgetTest, TypingAndEditingKeys) {
  struct Step {
    SDL_Event event;
    // Text events carry no modifiers of their own, unlike key events, so the test sets SDL's
    // global state before each step.
    Uint16 held;  // modifier state while a text event arrives
    bool result;
    std::string value;
  };
  struct Case {
    const char* what;
    int max_len;
    bool numeric;
    std::vector<Step> steps;
  };
  // A text event may fit in part: with room for one character, "xyz" adds just "x". Control
  // characters such as the tab are ignored, and "²" does not count as a decimal digit. Only the
  // clearing shortcuts return true; typing and Backspace return false even when they change the
  // value.
  const std::vector<Case> cases{
      {"text events append whole characters", 32, false,
       {{typed("a"), 0, false, "a"}, {typed("ß"), 0, false, "aß"}, {typed("😀"), 0, false, "aß😀"},
        {key(SDLK_BACKSPACE), 0, false, "aß"}, {typed("\t"), 0, false, "aß"}}},
      {"digit-only takes decimal digits", 32, true,
       {{typed("1"), 0, false, "1"}, {typed("a"), 0, false, "1"}, {typed("²"), 0, false, "1"}, {typed("2"), 0, false, "12"}}},
      {"a full field takes nothing, Backspace still works", 3, false,
       {{typed("abc"), 0, false, "abc"}, {typed("d"), 0, false, "abc"}, {key(SDLK_BACKSPACE), 0, false, "ab"},
        {typed("xyz"), 0, false, "abx"}}},
      {"Ctrl held is a command, AltGr still types", 32, false,
       {{typed("v"), KMOD_LCTRL, false, ""}, {typed("@"), KMOD_LCTRL | KMOD_RALT, false, "@"}}},
      {"Ctrl+A and Cmd+U clear", 32, false,
       {{typed("abc"), 0, false, "abc"}, {key(SDLK_a, KMOD_LCTRL), 0, true, ""}, {typed("x"), 0, false, "x"},
        {key(SDLK_u, KMOD_RGUI), 0, true, ""}, {key(SDLK_BACKSPACE), 0, false, ""}}},
  };
  for (const Case& c : cases) {
    TextInputField field(0, 0, 300, 44, "", "", false, c.max_len, c.numeric);
    // Without this press the field is not active and would ignore each step.
    field.handle_event(press(10, 10));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SDL_SetModState(static_cast<SDL_Keymod>(c.steps[i].held));
      EXPECT_EQ(field.handle_event(c.steps[i].event), c.steps[i].result) << c.what << " step " << i;
      EXPECT_EQ(field.value, c.steps[i].value) << c.what << " step " << i;
    }
    SDL_SetModState(KMOD_NONE);
  }
}

TEST_F(WidgetTest, ReturnAndTabOnlyDropTheFocusAndKeysNeedIt) {
  for (SDL_Keycode k : {SDLK_RETURN, SDLK_TAB}) {
    TextInputField field(0, 0, 300, 44, "", "abc");
    field.handle_event(press(10, 10));
    EXPECT_FALSE(field.handle_event(key(k)));
    EXPECT_FALSE(field.active);
    EXPECT_EQ(field.value, "abc");
    EXPECT_FALSE(field.handle_event(typed("d")));
    EXPECT_FALSE(field.handle_event(key(SDLK_a, KMOD_LCTRL)));  // not active: no command either
    EXPECT_EQ(field.value, "abc");
  }
}

TEST_F(WidgetTest, CaretBlinksEvery400Milliseconds) {
  TextInputField field(0, 0, 300, 44, "", "");
  // Tick 0 lies in a visible phase, so the false below can only come from the missing focus.
  clock::set_ticks_ms(0);
  EXPECT_FALSE(field.caret_visible());  // not focused
  field.active = true;
  // The caret shows while ms / 400 is even: 399 gives 0, 400 and 799 give 1, 800 gives 2.
  for (const auto& [ms, on] : std::vector<std::pair<std::uint64_t, bool>>{{0, true}, {399, true}, {400, false},
                                                                            {799, false}, {800, true}}) {
    clock::set_ticks_ms(ms);
    EXPECT_EQ(field.caret_visible(), on) << ms;
  }
}

TEST(VisibleTail, KeepsTheEndOfTheTextAndTheCaret) {
  const auto ten_per_char = [](std::string_view s) { return 10 * static_cast<int>(s.size()); };
  // The caret's width is taken off first: 60 - 10 leaves room for five characters. It is not part
  // of the result, and when it alone is too wide, as with 5 below, nothing remains.
  EXPECT_EQ(visible_tail("abcdefghij", "|", 60, ten_per_char), "fghij");
  EXPECT_EQ(visible_tail("abcdefghij", "", 60, ten_per_char), "efghij");
  EXPECT_EQ(visible_tail("abc", "|", 60, ten_per_char), "abc");
  EXPECT_EQ(visible_tail("abc", "|", 5, ten_per_char), "");
  const auto one_per_char = [](std::string_view s) { return static_cast<int>(s.size()); };
  // "äöü" is 6 bytes in UTF-8; dropping the whole "ä" leaves the 4 that fit.
  EXPECT_EQ(visible_tail("äöü", "", 4, one_per_char), "öü");  // characters, not bytes, are dropped
}

// Paste reads the clipboard through the media layer (kept inside the process by
// SDL's dummy video driver); no clipboard tools are on PATH.
class PasteTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    WidgetTest::TearDown();
  }

 private:
  // Must be declared before path_, whose initialiser reads it; destruction runs in reverse, so
  // path_ goes while the directory object still exists.
  test::TempDir empty_bin_;
  test::ScopedEnv path_{"PATH", empty_bin_.path()};
};

TEST_F(PasteTest, PasteFollowsTheFieldRules) {
  struct Case {
    const char* what;
    std::string clipboard, value;
    int max_len;
    bool numeric;
    std::string result;
  };
  // Filtering comes before cutting: "12a3" becomes "123", and beside "4" there is room for one
  // digit, hence "41". Trimming applies to the pasted text only, so the space after "Hallo" stays.
  const std::vector<Case> cases{
      {"digits only, cut to the length limit", "12a3", "4", 2, true, "41"},
      {"surrounding white space trimmed, umlauts kept", "  Grüße\n", "Hallo ", 32, false, "Hallo Grüße"},
      {"line breaks inside are dropped", "ab\ncd", "", 32, false, "abcd"},
      {"a full field stays full", "xyz", "abc", 3, false, "abc"},
      {"an empty clipboard changes nothing", "", "abc", 32, false, "abc"},
  };
  for (const Case& c : cases) {
    SDL_SetClipboardText(c.clipboard.c_str());
    TextInputField field(0, 0, 300, 44, "", c.value, false, c.max_len, c.numeric);
    field.handle_event(press(10, 10));
    // The shortcut counts as handled even when the field is full or the clipboard is empty.
    EXPECT_TRUE(field.handle_event(key(SDLK_v, KMOD_LCTRL))) << c.what;
    EXPECT_EQ(field.value, c.result) << c.what;
  }
}

}  // namespace
}  // namespace wt
