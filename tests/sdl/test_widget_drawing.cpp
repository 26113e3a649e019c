// Buttons and text fields drawn headless with the software renderer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/clock.h"
#include "render/fonts.h"
#include "render/frame_runner.h"
#include "support/sdl_window.h"
#include "ui/widgets.h"

namespace wt {
namespace {

// Converted to Color once, so it compares directly with the pixels read back.
constexpr Color BACKGROUND{BG_COLOR};

// Gives each test a cleared window, a pinned clock and silent widgets, so the pixels depend only
// on what the test draws.
class WidgetDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // If this fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    clock::set_ticks_ms(10'000);
    set_widget_sound([](std::string_view) {});
    win.canvas().clear(BACKGROUND);
  }
  void TearDown() override {
    // Also drops a callback that a test installed with references to its own local variables,
    // which are gone by now.
    set_widget_sound({});
    clock::set_ticks_ms(std::nullopt);
    // With the variable set, the window's last picture is saved under the test's name for a look
    // by eye.
    if (const char* dir = std::getenv("WT_WIDGET_PNG_DIR")) {
      win.canvas().save_png(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }
  }
  Color at(int x, int y) { return win.canvas().read_pixel(x, y); }
  // Pixels of the row from x0 to x1 (exclusive) that are not `color`.
  int others_in_row(int y, int x0, int x1, Color color) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += at(x, y) != color;
    return n;
  }

  // Declared before the font, because members are built in this order and the window brings up
  // SDL_ttf.
  test::TestWindow win{480, 300};
  Font font = Font::open(UI_FONT_FAMILIES, 16, true);
};

TEST_F(WidgetDrawing, ButtonFillBorderShadowAndCaption) {
  PastelButton idle(20, 20, 200, 50, "Spielen", "play");
  PastelButton hovered(20, 120, 200, 50, "Spielen", "play");
  hovered.is_hovered = true;
  // 10.0 s is the pinned 10'000 ms, so the time since entering is zero.
  hovered.hover_start_time = 10.0;  // just entered: no wobble yet
  idle.draw(win.canvas(), font);
  hovered.draw(win.canvas(), font);

  EXPECT_EQ(at(30, 45), Color(PANEL_BG));
  EXPECT_EQ(at(20, 45), Color(PANEL_BORDER));
  // The box covers rows 20 to 69, so row 72 is the last row of a shadow moved down by 3.
  EXPECT_EQ(at(120, 72), Color(222, 230, 242));  // shadow 3 pixels below
  EXPECT_EQ(at(30, 145), Color(BUTTON_HOVER_BG));
  EXPECT_EQ(at(20, 145), Color(ACCENT_COLOR));
  EXPECT_EQ(at(21, 145), Color(ACCENT_COLOR));  // 2 pixels wide when hovered
  EXPECT_GT(others_in_row(45, 40, 200, Color(PANEL_BG)), 10) << "icon and caption drawn";
}

TEST_F(WidgetDrawing, SqueezedCaptionStaysInsideTheButton) {
  PastelButton button(20, 20, 120, 40, "Ein sehr langer Knopftext");
  // A shadow would colour pixels outside the box and upset the background checks below.
  button.has_shadow = false;
  button.draw(win.canvas(), font);
  EXPECT_GT(others_in_row(40, 22, 138, Color(PANEL_BG)), 10);
  // The box ends at x 139, so a caption that was not squeezed would show up in this range.
  EXPECT_EQ(others_in_row(40, 141, 300, BACKGROUND), 0);
  EXPECT_EQ(others_in_row(40, 0, 20, BACKGROUND), 0);
}

TEST_F(WidgetDrawing, FieldClipsToItsRoomAndRestoresTheClip) {
  TextInputField field(20, 60, 200, 44, "Name", std::string(60, 'W'));
  field.active = true;
  // Smaller than the 480 x 300 window, so a field that merely switched clipping off would be
  // noticed.
  const SDL_Rect screen_clip{0, 0, 400, 250};
  win.canvas().set_clip(screen_clip);
  field.draw(win.canvas(), font, font);

  SDL_Rect clip;
  SDL_RenderGetClipRect(win.canvas().renderer(), &clip);
  EXPECT_TRUE(clip.x == 0 && clip.y == 0 && clip.w == 400 && clip.h == 250);
  EXPECT_EQ(at(25, 64), Color(255, 255, 255));                          // active box
  EXPECT_EQ(at(21, 80), Color(ACCENT_COLOR));                           // 2-pixel border
  // Row 82 is the middle of the box, 60 + 22. Sixty wide letters cannot fit, so the text has to be
  // clipped at x 208.
  EXPECT_GT(others_in_row(82, 28, 208, Color(255, 255, 255)), 10);      // the tail of the text
  // Stops at 217 because the 2-pixel border takes columns 218 and 219.
  EXPECT_EQ(others_in_row(82, 208, 217, Color(255, 255, 255)), 0);      // nothing past the room
  EXPECT_GT(others_in_row(50, 20, 80, BACKGROUND), 5) << "label above the box";
}

TEST_F(WidgetDrawing, PasswordFieldDrawsTheEyeToggle) {
  TextInputField field(20, 60, 240, 44, "", "geheim", true);
  field.draw(win.canvas(), font, font);
  const SDL_Rect eye = field.eye_rect();
  EXPECT_EQ(at(25, 64), Color(248, 251, 255));  // idle box
  EXPECT_EQ(at(eye.x + 3, eye.y + 16), Color(242, 246, 252));
  EXPECT_GT(others_in_row(eye.y + 16, eye.x + 8, eye.x + 26, Color(242, 246, 252)), 2) << "eye icon";
  EXPECT_GT(others_in_row(82, 30, 100, Color(248, 251, 255)), 5) << "mask dots";
}

// A small form run like a screen runs it: scripted input through SDL's queue
// and the frame runner, every event to both widgets, one drawing per frame.
TEST_F(WidgetDrawing, FormRunsThroughTheFrameLoop) {
  std::string sounds;
  // The names are collected in order, so the test checks which sounds were played and when, not
  // just how many.
  set_widget_sound([&](std::string_view name) { sounds += std::string(name) + " "; });
  frames::set_frame_cap(false);
  // The first number of each step is its frame. The pointer enters the button and clicks it, then
  // moves to the field, where "Grüße" loses its last letter. The click at x 230 hits the eye
  // toggle, and Return ends the editing.
  frames::set_scripted_input(frames::ScriptedInput{}
                                 .mouse_move(0, 100, 40)
                                 .click(1, 100, 40)
                                 .click(2, 50, 140)
                                 .text(3, "Grüße")
                                 .key(4, SDLK_BACKSPACE)
                                 .click(5, 230, 140)
                                 .key(6, SDLK_RETURN));
  PastelButton button(20, 20, 200, 50, "Los", "play");
  TextInputField field(20, 120, 240, 44, "Passwort", "", true, 8);
  int clicks = 0;
  for (int frame = 0; frame < 8; ++frame) {
    for (const SDL_Event& e : frames::poll_events()) {
      // Both widgets see every event, so the button also learns that the pointer has left it. The
      // bool result adds 1 for each completed click.
      clicks += button.handle_event(e);
      field.handle_event(e);
    }
    win.canvas().clear(BACKGROUND);
    button.draw(win.canvas(), font);
    field.draw(win.canvas(), font, font);
    // The last frame is not presented, because SDL does not promise the drawn content after a
    // present and the checks below read it back.
    if (frame < 7) frames::present(win.canvas());
  }
  // The script is shared by the whole process and must not feed later tests.
  frames::clear_scripted_input();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sounds, "hover click click ");
  // Backspace removed one character, and the two-byte letters before it stayed whole.
  EXPECT_EQ(field.value, "Grüß");
  EXPECT_TRUE(field.show_password);
  EXPECT_FALSE(field.active);
  EXPECT_EQ(at(30, 45), Color(PANEL_BG));  // the pointer moved on to the field
  EXPECT_EQ(at(25, 124), Color(248, 251, 255));
  EXPECT_GT(others_in_row(142, 30, 100, Color(248, 251, 255)), 5) << "the clear text";
}

}  // namespace
}  // namespace wt
