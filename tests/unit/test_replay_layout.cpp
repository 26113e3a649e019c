// The replay screen's layout and the replay button under the solo banner.
#include <gtest/gtest.h>

#include "core/banner_layout.h"
#include "core/replay_layout.h"

using namespace wt;
using namespace wt::layout;

namespace {

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

struct Window {
  int w, h;
  double s;
};

constexpr Window WINDOWS[] = {{1280, 860, 1.0}, {600, 450, 1.0}, {1920, 1080, 1.5}, {2560, 1440, 2.0}, {1024, 600, 1.25}};

}  // namespace

TEST(ReplayLayout, BarButtonsProgressAndCardStayInTheWindowInOrder) {
  for (const Window& win : WINDOWS) {
    SCOPED_TRACE(std::to_string(win.w) + "x" + std::to_string(win.h) + " @" + std::to_string(win.s));
    const ReplayLayout l = replay_layout(win.w, win.h, win.s);
    const Rect window{0, 0, win.w, win.h};
    EXPECT_TRUE(inside(l.bar, window));
    // Where play has its help bar, as wide (clear of the HUD's corner cards).
    const HelpBarLayout help = help_bar_layout(win.w, win.h, win.s);
    EXPECT_EQ(l.bar.bottom(), help.bar.bottom());
    EXPECT_EQ(l.bar.x, help.bar.x);
    EXPECT_EQ(l.bar.w, help.bar.w);
    for (std::size_t i = 0; i < REPLAY_CONTROLS; ++i) {
      EXPECT_TRUE(inside(l.buttons[i], l.bar)) << i;
      EXPECT_GE(l.buttons[i].w, 30) << i;
      if (i > 0) {
        EXPECT_GT(l.buttons[i].x, l.buttons[i - 1].right()) << i;
      }
    }
    EXPECT_LT(l.progress.bottom(), l.bar.y);
    EXPECT_GT(l.time_center.y, l.title_center.y);
    EXPECT_TRUE(inside(l.message_card, window));
    EXPECT_LT(l.message_card.bottom(), l.progress.y);
  }
  const ReplayLayout design = replay_layout(1280, 860, 1.0);
  EXPECT_EQ(design.bar, (Rect{270, 794, 740, 56}));
  EXPECT_EQ(design.buttons[0], (Rect{280, 800, 60, 44}));  // the 8 px left over split between the ends
}

TEST(ReplayLayout, ReplayButtonSitsBelowTheSoloAndBattleBannersWithoutMovingThem) {
  for (const auto banner_of : {solo_banner_layout, battle_banner_layout}) {
    for (const Window& win : WINDOWS) {
      SCOPED_TRACE(std::to_string(win.w) + "x" + std::to_string(win.h));
      const BannerLayout banner = banner_of(win.w, win.h, win.s);
      const Rect button = replay_button_below(banner);
      EXPECT_GT(button.y, banner.shadow.bottom());
      EXPECT_EQ(button.center_x(), banner.card.center_x());
      EXPECT_LT(button.bottom(), help_bar_layout(win.w, win.h, win.s).bar.y);
    }
  }
  // The banner itself is where it always was.
  const BannerLayout design = solo_banner_layout(1280, 860, 1.0);
  EXPECT_EQ(design.card, (Rect{370, 300, 540, 260}));
  EXPECT_EQ(replay_button_below(design), (Rect{520, 580, 240, 40}));
}

// A battle's HUD has its match card at the top centre: the title goes under it,
// and the time stays above the target lines' badges.
TEST(ReplayLayout, ABattlesTitleStandsUnderTheMatchCard) {
  for (const Window& win : WINDOWS) {
    SCOPED_TRACE(std::to_string(win.w) + "x" + std::to_string(win.h));
    const ReplayLayout solo = replay_layout(win.w, win.h, win.s);
    const ReplayLayout battle = battle_replay_layout(win.w, win.h, win.s);
    EXPECT_EQ(battle.bar, solo.bar);
    EXPECT_GT(battle.title_center.y, battle_hud_layout(win.w, win.s).match_card.bottom());
    EXPECT_GT(battle.time_center.y, battle.title_center.y);
    EXPECT_LT(battle.time_center.y + layout::scaled(8, win.s), battle_labels_top(win.s));
  }
}

TEST(ReplayLayout, TimesAreMinutesAndSeconds) {
  EXPECT_EQ(replay_time(0), "0:00");
  EXPECT_EQ(replay_time(59), "0:00");
  EXPECT_EQ(replay_time(60 * 65), "1:05");
  EXPECT_EQ(replay_time(60 * 600), "10:00");
}
