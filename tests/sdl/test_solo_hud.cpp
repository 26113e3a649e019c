// The solo HUD, the help bar and the result banners as drawn: the layout numbers
// themselves are checked on the pure layout functions; here the pixels show that
// the drawing puts the right colours into those rectangles.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/banner_layout.h"
#include "core/clock.h"
#include "core/solo_layout.h"
#include "game/result_banner.h"
#include "render/hud.h"
#include "render/image_ops.h"
#include "render/solo_hud.h"
#include "support/sdl_window.h"

using namespace wt;

namespace {

bool same(Color a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Pixels of exactly `color` inside the rectangle.
int count_color(SDL_Surface* s, const layout::Rect& r, Rgb color) {
  int n = 0;
  for (int y = r.y; y < r.bottom(); ++y) {
    for (int x = r.x; x < r.right(); ++x) n += same(get_pixel(s, x, y), color);
  }
  return n;
}

void save_artifact(Canvas& canvas, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(canvas.save_png((dir / name).string()));
}

class SoloHudDrawing : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    clock::set_ticks_ms(10'000);
    scene = std::make_unique<TowerRenderer>(win.canvas(), [s = GetParam()] { return s; }, 3);
  }
  void TearDown() override { clock::set_ticks_ms(std::nullopt); }

  // Two lives of three, a hold of `hold` seconds under way, `timer` seconds to the drop.
  SurfacePtr draw(double hold, double timer) {
    win.canvas().clear(BG_COLOR);
    SoloHudInfo hud;
    hud.mode_label = "SOLO";
    hud.next_piece = 'T';
    hud.timer_seconds = timer;
    hud.hold_timer = hold;
    hud.hold_title = "TURM HALTEN";
    hud.lives = 1;
    draw_hud(*scene, engine, hud);
    draw_help_bar(*scene);
    return win.canvas().read_surface();
  }

  const double s = GetParam();
  test::TestWindow win{static_cast<int>(SCREEN_WIDTH * GetParam()), static_cast<int>(SCREEN_HEIGHT * GetParam())};
  TowerPhysicsEngine engine;
  std::unique_ptr<TowerRenderer> scene;
};

}  // namespace

TEST_P(SoloHudDrawing, CardsHeartsHoldBannerAndTimerBarTakeTheirColours) {
  const int w = win.canvas().width(), h = win.canvas().height();
  const layout::SoloHudLayout l = layout::solo_hud_layout(w, h, s, true);
  const layout::SoloHoldBannerLayout hold = layout::solo_hold_banner_layout(w, s);
  SurfacePtr shot = draw(1.99, 2.0);
  ASSERT_TRUE(shot);
  SDL_Surface* px = shot.get();

  // Every card: white face, its shadow showing beyond the right edge.
  for (const layout::Rect& card : {l.header, l.stats, l.next_card, l.timer_card}) {
    EXPECT_TRUE(same(get_pixel(px, card.right() - 2, card.y + l.panel.radius + 1), PANEL_BG));
    EXPECT_TRUE(same(get_pixel(px, card.right() + 1, card.center_y()), layout::PANEL_SHADOW_COLOR));
    EXPECT_TRUE(same(get_pixel(px, card.x, card.center_y()), PANEL_BORDER));
  }
  // One red heart, two grey ones.
  EXPECT_GT(count_color(px, layout::solo_heart(0, s), DANGER_COLOR), 0);
  for (int i : {1, 2}) {
    EXPECT_EQ(count_color(px, layout::solo_heart(i, s), DANGER_COLOR), 0) << i;
    EXPECT_GT(count_color(px, layout::solo_heart(i, s), layout::EMPTY_HEART_COLOR), 0) << i;
  }
  // Hold banner at 1.99 of 3 seconds: the outline still pink, the bar already
  // green (from two thirds on).
  EXPECT_TRUE(same(get_pixel(px, hold.banner.x, hold.banner.center_y()), ACCENT_PINK));
  EXPECT_TRUE(same(get_pixel(px, hold.bar.x + 2, hold.bar.center_y()), SUCCESS_COLOR));
  // Two seconds of ten left: a red fifth of the countdown bar, then the track.
  EXPECT_TRUE(same(get_pixel(px, l.timer_bar.x + 2, l.timer_bar.center_y()), DANGER_COLOR));
  EXPECT_TRUE(same(get_pixel(px, l.timer_bar.right() - 3, l.timer_bar.center_y()), layout::BAR_TRACK_COLOR));
  // Help bar: white, outlined, at the bottom centre.
  const layout::HelpBarLayout help = layout::help_bar_layout(w, h, s);
  EXPECT_TRUE(same(get_pixel(px, help.bar.x + 3, help.bar.center_y()), PANEL_BG));
  EXPECT_TRUE(same(get_pixel(px, help.bar.center_x(), help.bar.bottom() - 1), PANEL_BORDER));
  save_artifact(win.canvas(), "solo_hud_scale_" + std::to_string(static_cast<int>(s)) + ".png");

  // From two seconds on the hold turns green; without a hold there is no banner.
  shot = draw(2.0, 8.0);
  EXPECT_TRUE(same(get_pixel(shot.get(), hold.banner.x, hold.banner.center_y()), SUCCESS_COLOR));
  EXPECT_TRUE(same(get_pixel(shot.get(), l.timer_bar.x + 2, l.timer_bar.center_y()), ACCENT_COLOR));
  shot = draw(0.0, 8.0);
  EXPECT_TRUE(same(get_pixel(shot.get(), hold.banner.x, hold.banner.center_y()), BG_COLOR));
}

INSTANTIATE_TEST_SUITE_P(Scales, SoloHudDrawing, ::testing::Values(1.0, 2.0));

TEST(ResultBannerDrawing, TextsStayInsideTheCardAndButtonsArePlaced) {
  test::TestWindow win{600, 450};
  ASSERT_TRUE(win.ok()) << SDL_GetError();
  set_widget_sound([](std::string_view) {});
  const Font title = Font::open(UI_FONT_FAMILIES, 22, true), bold = Font::open(UI_FONT_FAMILIES, 17, true);
  PastelButton left(0, 0, 210, 48, "Zurück zur Lobby", "users"), right(0, 0, 210, 48, "Hauptmenü", "log-out");

  struct Case {
    const char* what;
    layout::BannerLayout layout;
    Rgb border;
  };
  const Case cases[] = {
      {"solo game over", layout::solo_banner_layout(600, 450, 1.0), DANGER_COLOR},
      {"battle won, very long opponent name", layout::battle_banner_layout(600, 450, 1.0), SUCCESS_COLOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win.canvas().clear(BG_COLOR);
    if (c.border == DANGER_COLOR) {
      _draw_game_over_banner(win.canvas(), 1234, 12.345, 42, {title, bold}, left, right, 1.0);
    } else {
      _draw_multiplayer_result_banner(win.canvas(), true, std::string(60, 'W'), 9.5, BattleMode::Race, {title, bold},
                                      left, right, 1.0);
    }
    SurfacePtr shot = win.canvas().read_surface();
    ASSERT_TRUE(shot);
    const layout::BannerLayout& l = c.layout;
    EXPECT_TRUE(same(get_pixel(shot.get(), l.card.x, l.card.center_y()), c.border));
    EXPECT_EQ(left.rect.x, l.left_button.x);
    EXPECT_EQ(right.rect.x, l.right_button.x);
    EXPECT_EQ(right.rect.w, l.right_button.w);
    // The margins left and right of the longest line stay clear of text.
    const int margin = (l.card.w - l.max_text_width) / 2;
    const int line_y = l.line_centers.front().y;
    for (const layout::Rect& band : {layout::Rect{l.card.x + l.border, line_y - 8, margin - l.border, 16},
                                     layout::Rect{l.card.right() - margin, line_y - 8, margin - l.border, 16}}) {
      EXPECT_EQ(count_color(shot.get(), band, PANEL_BG), band.w * band.h);
    }
    EXPECT_LT(count_color(shot.get(), {l.card.x + margin, line_y - 8, l.max_text_width, 16}, PANEL_BG),
              l.max_text_width * 16);
    save_artifact(win.canvas(), std::string("banner_600x450_") + (c.border == DANGER_COLOR ? "solo" : "battle") + ".png");
  }
  set_widget_sound({});
}
