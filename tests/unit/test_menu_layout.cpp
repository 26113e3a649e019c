#include <gtest/gtest.h>

#include <tuple>

#include "ui/layout.h"
#include "ui/lobby_layout.h"
#include "support/test_helpers.h"

using namespace wt;

using test::bottom;

TEST(MainMenuLayout, LowWindowsUseTheMenuScaleFloor) {
  // 400 pixels high: menu scale 0.68 whatever the UI scale above it.
  for (double s : {0.8, 1.0, 2.0}) {
    const auto l = main_menu_layout(1000, 400, s);
    EXPECT_DOUBLE_EQ(l.m, 0.68);
    EXPECT_EQ(l.button_h, 38);
    EXPECT_EQ(l.spacing, 47);
    EXPECT_EQ(l.header_h, 115);
    EXPECT_EQ(l.header_h + 4 * l.spacing + l.button_h, 341);
    EXPECT_EQ(l.block_top, 29);
    EXPECT_EQ(l.buttons[0].y, 29 + 115);
    EXPECT_EQ(l.buttons[4].y, 29 + 115 + 4 * 47);
  }
  // Below 371 pixels the block starts at 15 and from 355 down it runs past the bottom.
  EXPECT_EQ(main_menu_layout(1000, 371, 1.0).block_top, 15);
  EXPECT_EQ(main_menu_layout(1000, 300, 1.0).block_top, 15);
  EXPECT_EQ(bottom(main_menu_layout(1000, 356, 1.0).buttons[4]), 356);
  EXPECT_GT(bottom(main_menu_layout(1000, 355, 1.0).buttons[4]), 355);
}

TEST(MainMenuLayout, DesignWindowAndNarrowWindow) {
  const auto l = main_menu_layout(1280, 860, 1.0);
  EXPECT_EQ(l.button_w, 440);
  EXPECT_EQ(l.button_h, 56);
  EXPECT_EQ(l.spacing, 70);
  EXPECT_EQ(l.block_top, (860 - 506) / 2);
  EXPECT_EQ(l.buttons[0].x, 640 - 220);
  EXPECT_EQ(l.radius, 14);
  EXPECT_EQ(l.title_y, l.start_y - 135);
  EXPECT_EQ(l.badge_top, l.start_y - 46);
  EXPECT_EQ(l.footer_y, 860 - 25);

  // A narrow window narrows the buttons to its width minus 40·m.
  const auto narrow = main_menu_layout(300, 860, 1.0);
  EXPECT_EQ(narrow.button_w, 260);
  EXPECT_EQ(narrow.buttons[2].x, 20);
}

TEST(AuthLayout, CardScaleAndPlacement) {
  struct Case {
    bool reg;
    int h;
    double s;
    int card_h, card_top;
  };
  for (const Case& c : {
           Case{false, 500, 1.0, 470, 15},  // login fits exactly at 500
           Case{true, 500, 1.0, 470, 15},   // register shrinks to 470/550 and fits
           Case{true, 400, 1.0, 412, 15},   // floor 0.75: 412 high, runs past a 400 window
           Case{false, 860, 1.0, 470, 195},
           Case{true, 1200, 2.0, 1100, 50},
       }) {
    SCOPED_TRACE(testing::Message() << c.reg << " " << c.h << " " << c.s);
    const auto l = auth_layout(c.reg, 1000, c.h, c.s);
    EXPECT_EQ(l.card.h, c.card_h);
    EXPECT_EQ(l.card.y, c.card_top);
    EXPECT_EQ(l.card.x, (1000 - l.card.w) / 2);
  }
  const auto reg = auth_layout(true, 1000, 500, 1.0);
  EXPECT_NEAR(reg.c, 470.0 / 550.0, 1e-12);
  EXPECT_LE(bottom(reg.card), 500);
  EXPECT_EQ(reg.card.w, 444);  // 520 · 470/550
  EXPECT_EQ(reg.user.w, 367);  // 430 · 470/550
  EXPECT_EQ(reg.user.y, 15 + 111);
  EXPECT_EQ(reg.confirm.y, 15 + 239);
  EXPECT_EQ(reg.submit.h, 42);
  EXPECT_EQ(reg.switch_button.h, 37);

  const auto login = auth_layout(false, 1280, 860, 1.0);
  EXPECT_EQ(login.user.y, login.card.y + 145);
  EXPECT_EQ(login.password.y, login.card.y + 225);
  EXPECT_EQ(login.submit.y, login.card.y + 300);
  EXPECT_EQ(login.switch_button.y, login.card.y + 365);
  EXPECT_EQ(login.title_y, login.card.y + 40);
}

TEST(AuthLayout, StatusLineNeverBelowTheCard) {
  // Title, subtitle and status follow the UI scale; on a large scale and a low
  // window the card shrinks but the status is held 18·s above its bottom.
  const auto l = auth_layout(true, 1000, 400, 2.0);
  EXPECT_EQ(l.status_y, bottom(l.card) - 36);
  const auto normal = auth_layout(false, 1280, 860, 1.0);
  EXPECT_EQ(normal.status_y, bottom(normal.switch_button) + 20);
}

TEST(LeaderboardLayout, ColumnsRowsAndCloseButton) {
  const auto l = leaderboard_layout(1280, 860, 1.0);
  EXPECT_EQ(l.card.y, 110);
  EXPECT_EQ(l.header_top, 220);
  EXPECT_EQ(l.column_x, (std::array<int, 6>{270, 380, 570, 710, 820, 930}));
  EXPECT_EQ(l.divider_left, 250);
  EXPECT_EQ(l.divider_right, 1030);
  EXPECT_EQ(l.divider_y, 252);
  EXPECT_EQ(l.divider_w, 2);
  EXPECT_EQ(l.row_top(0), 264);
  EXPECT_EQ(l.row_top(9), 264 + 9 * 38);
  EXPECT_EQ(l.empty_text_y, 324);
  EXPECT_EQ(l.close.y, 750 - 65);
  EXPECT_EQ(l.close.w, 220);

  // A 600-pixel window: card scale 0.875, offsets left of the centre round down.
  const auto small = leaderboard_layout(800, 600, 1.0);
  EXPECT_DOUBLE_EQ(small.c, 0.875);
  EXPECT_EQ(small.card.h, 560);
  EXPECT_EQ(small.column_x[0], 400 - 324);
  EXPECT_EQ(small.column_x[5], 400 + 253);
  EXPECT_EQ(small.divider_w, 1);
  EXPECT_EQ(small.row_top(1) - small.header_top, 71);  // (44 + 38) · 0.875
  // The close button stays inside a window lower than the card.
  const auto low = leaderboard_layout(800, 450, 1.0);
  EXPECT_EQ(low.close.y, 450 - 48);  // 65 · 0.75 above the window's bottom
}

TEST(DialogLayouts, InputAndConfirmCards) {
  const auto in = input_dialog_layout(1280, 860, 1.0);
  EXPECT_EQ(in.card.y, (860 - 220) / 2);
  EXPECT_EQ(in.field.w, 340);
  EXPECT_EQ(in.ok.x + in.ok.w, 640 - 10);
  EXPECT_EQ(in.cancel.x, 640 + 10);

  const auto hold = confirm_dialog_layout(1280, 860, 1.0);
  EXPECT_EQ(hold.bar_h, 5);
  EXPECT_EQ(hold.cancel.x + hold.cancel.w, 640 - 12);
  EXPECT_EQ(hold.hold.x, 640 + 12);
  EXPECT_EQ(hold.hold.y, hold.card.y + 195);
  EXPECT_EQ(confirm_dialog_layout(1280, 200, 1.0).bar_h, 3);  // card scale 0.75

  EXPECT_EQ(modal_card_style(1.0).radius, 16);
  EXPECT_EQ(modal_card_style(0.8).radius, 12);
  EXPECT_EQ(modal_card_style(0.4).border, 1);
}

// The computer tab sits in the card's top right corner, beside the title, the
// quick match tab in the top left one, and both leave the two tabs and the host
// controls where they were; the quick match search fits its card.
TEST(LobbyLayout, ComputerAndQuickMatchTabsBesideTheTitleMoveNothingElse) {
  auto inside = [](const SDL_Rect& outer, const SDL_Rect& r) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.w <= outer.x + outer.w && r.y + r.h <= outer.y + outer.h;
  };
  const LobbyLayout design = lobby_layout(1280, 860, 1.0);
  EXPECT_EQ(design.host_tab.x, 640 - 275 - 5);
  EXPECT_EQ(design.host_tab.y, design.card.y + 70);
  EXPECT_EQ(design.join_tab.x, 645);
  EXPECT_EQ(design.create.y, design.card.y + 375);
  for (auto [w, h, s] : {std::tuple{1280, 860, 1.0}, std::tuple{800, 600, 0.8}, std::tuple{2560, 1440, 2.0}}) {
    SCOPED_TRACE(w);
    const LobbyLayout l = lobby_layout(w, h, s);
    EXPECT_TRUE(inside(l.card, l.computer_tab));
    EXPECT_LE(l.computer_tab.y + l.computer_tab.h, l.host_tab.y);  // above the tab row
    EXPECT_GT(l.computer_tab.x, l.center_x + static_cast<int>(130 * l.c));  // clear of the centred title
    EXPECT_FALSE(SDL_HasIntersection(&l.computer_tab, &l.join_tab));
    EXPECT_TRUE(SDL_RectEquals(&l.strength, &l.server_name));
    // The quick match tab mirrors it in the top left corner.
    EXPECT_TRUE(inside(l.card, l.quick_tab));
    EXPECT_EQ(l.quick_tab.y, l.computer_tab.y);
    EXPECT_EQ(l.quick_tab.x - l.card.x, l.card.x + l.card.w - (l.computer_tab.x + l.computer_tab.w));
    EXPECT_LT(l.quick_tab.x + l.quick_tab.w, l.center_x - static_cast<int>(130 * l.c));
    const QuickMatchLayout q = quick_match_layout(w, h, s);
    EXPECT_TRUE(inside(q.card, q.cancel));
    EXPECT_LT(q.notice_y, q.cancel.y);
  }
}
