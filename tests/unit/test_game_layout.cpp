/*
 * Pins down the pixel layout, texts and colours of the solo and battle screens by comparing pure
 * layout and text functions with literal values. A test passes window size and scale, or game
 * state, to a function from the core headers and checks the returned rectangles, points, strings
 * or colours, so no window or renderer is opened here. The banner tests come first, with one
 * parameterised case per window, followed by the solo and then the battle display. Expected pixels
 * are whole numbers worked out by hand, so a change in rounding or in the order of scaling shows
 * up as a one-pixel failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/banner_layout.h"
#include "core/battle_layout.h"
#include "core/solo_layout.h"
#include "core/tetris_shapes.h"

using namespace wt;
using namespace wt::layout;

namespace {

// ---- Result banners ---------------------------------------------------------------

struct BannerCase {
  // Doubles as the test's name suffix, so it must be unique in the suite and hold just letters,
  // digits or underscores, as GoogleTest requires.
  const char* name;
  // Picks the layout function under test and also the expected number of text lines below the
  // title: one for battle, two for solo.
  bool battle;
  int width, height;
  double scale;
  Rect card;
  Rect left_button;
  Rect right_button;
  // Centre of the title, not its top-left corner, so it stays valid whatever width the text has.
  Point title;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BannerCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class BannerGeometry : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerGeometry, CardAndButtons) {
  const BannerCase& c = GetParam();
  const BannerLayout l = c.battle ? battle_banner_layout(c.width, c.height, c.scale)
                                  : solo_banner_layout(c.width, c.height, c.scale);
  EXPECT_EQ(l.card, c.card);
  EXPECT_EQ(l.left_button, c.left_button);
  EXPECT_EQ(l.right_button, c.right_button);
  EXPECT_EQ(l.title_center, c.title);
  EXPECT_EQ(l.line_centers.size(), c.battle ? 1u : 2u);
}

// Cards are centred and their sizes cut to whole pixels. At 600x450 the solo card is 540 * 560 /
// 600 = 504 wide and 260 * 560 / 600 = 242 tall, so it starts at (600 - 504) / 2 = 48 and (450 -
// 242) / 2 = 104. In the tiny window 540 * 0.68 gives 367, and (300 - 367) / 2 = -33.5 becomes
// -34: the halving rounds down, not towards zero. The buttons sit at equal distances from both
// card edges, 35 px at scale 1.
INSTANTIATE_TEST_SUITE_P(
    Windows, BannerGeometry,
    ::testing::Values(
        BannerCase{"Solo1280x860", false, 1280, 860, 1.0, {370, 300, 540, 260}, {405, 480, 210, 48},
                   {665, 480, 210, 48}, {640, 342}},
        // s_card = (600 - 40) / 600: the card shrinks to fit.
        BannerCase{"Solo600x450", false, 600, 450, 1.0, {48, 104, 504, 242}, {80, 272, 196, 44},
                   {324, 272, 196, 44}, {300, 143}},
        BannerCase{"Battle1280x860", true, 1280, 860, 1.0, {360, 300, 560, 260}, {395, 475, 210, 48},
                   {675, 475, 210, 48}, {640, 346}},
        BannerCase{"Battle600x450", true, 600, 450, 1.0, {39, 104, 522, 242}, {71, 267, 196, 44},
                   {333, 267, 196, 44}, {300, 146}},
        BannerCase{"SoloScale2", false, 1280, 860, 2.0, {100, 170, 1080, 520}, {170, 530, 420, 96},
                   {690, 530, 420, 96}, {640, 254}},
        // Never below 0.68: in a smaller window still the card overhangs both sides.
        BannerCase{"SoloTinyWindow", false, 300, 200, 1.0, {-34, 12, 367, 176}, {-11, 134, 142, 32},
                   {168, 134, 142, 32}, {149, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// The card scale is a quotient that doubles can't hold exactly, hence the tolerance. The derived
// pixel sizes are whole numbers and are compared exactly.
TEST(BannerCard, SmallWindowCardScaleAndBorder) {
  const BannerLayout l = solo_banner_layout(600, 450, 1.0);
  EXPECT_NEAR(l.card_scale, 560.0 / 600.0, 1e-12);
  EXPECT_EQ(l.border, 1);
  EXPECT_EQ(l.radius, 14);
  EXPECT_EQ(l.shadow, l.card.moved(5, 5));
  // The text margin shrinks with the card: 40 * 560 / 600 = 37.3, cut to 37.
  EXPECT_EQ(l.max_text_width, 504 - 37);
  EXPECT_EQ(solo_banner_layout(1280, 860, 1.5).border, 3);
}

TEST(BannerContent, TextsAndColours) {
  const BannerContent solo = solo_banner_content(1234, 7.25, 31);
  // 7.25 is exact in binary and lies halfway between two tenths; the expected 7.2 rests on ties
  // going to the even digit. A formatter that rounds halves up would give 7.3.
  EXPECT_EQ(solo.title, (ColoredText{"Block heruntergefallen!", DANGER_COLOR}));
  EXPECT_EQ(solo.lines, (std::vector<std::string>{"Erreichte Turmhöhe: 7.2 Blöcke",
                                                  "Punkte: 1234   |   Steine platziert: 31"}));

  EXPECT_EQ(battle_banner_content(true, BattleMode::Race, "Bert", 9.96).title,
            (ColoredText{"ZIEL ERREICHT! GEWONNEN!", SUCCESS_COLOR}));
  EXPECT_EQ(battle_banner_content(true, BattleMode::Survival, "Bert", 1.0).title,
            (ColoredText{"GEWONNEN!", SUCCESS_COLOR}));
  const BannerContent lost = battle_banner_content(false, BattleMode::Race, "Bert", 9.96);
  EXPECT_EQ(lost.title, (ColoredText{"VERLOREN!", DANGER_COLOR}));
  EXPECT_EQ(lost.lines, (std::vector<std::string>{"Gegner: Bert  |  Deine Höhe: 10.0 Blöcke"}));
}

// The battle card is 560 wide at scale 1 and leaves 520 for text. A 1040x26 text is therefore
// halved on both sides to 520x13, while one that already fits keeps its size and isn't enlarged.
TEST(BannerContent, LongTextShrinksToTheCard) {
  const BannerLayout l = battle_banner_layout(1280, 860, 1.0);
  EXPECT_EQ(fit_to_width(1040, 26, l.max_text_width), (Size{520, 13}));
  EXPECT_EQ(fit_to_width(300, 26, l.max_text_width), (Size{300, 26}));
}

// ---- Solo HUD -------------------------------------------------------------------

TEST(SoloHud, CardsAtScaleOneAndTwo) {
  // The last argument changes the stats card. With true it is 164 tall at scale 1 and the status
  // line is at y 198; with false the scale 2 values below come to 130 and 172 per unit of scale,
  // so the flag adds 34 px of height and moves the line down by 26.
  const SoloHudLayout a = solo_hud_layout(1280, 860, 1.0, true);
  EXPECT_EQ(a.header, (Rect{24, 20, 310, 64}));
  EXPECT_EQ(a.header_icon, (Rect{34, 28, 32, 32}));
  EXPECT_EQ(a.stats, (Rect{24, 94, 310, 164}));
  EXPECT_EQ(a.status_line, (Point{40, 198}));
  // Anchored to the right edge: 1012 + 244 = 1256, which leaves the same 24 px margin as the
  // header on the left. The timer card shares that margin and ends 20 px above the window's
  // bottom.
  EXPECT_EQ(a.next_card, (Rect{1012, 20, 244, 150}));
  EXPECT_EQ(a.preview_origin, (Point{1134, 102}));
  EXPECT_EQ(a.timer_card, (Rect{1012, 786, 244, 54}));
  EXPECT_EQ(a.timer_icon, (Rect{1024, 800, 26, 26}));
  EXPECT_EQ(a.timer_bar, (Rect{1058, 821, 184, 9}));
  EXPECT_EQ(a.panel.radius, 12);
  // Hearts are 28 px apart per unit of scale: index 2 starts at 151 here, and index 1 at scale 2
  // starts at 246, which is 123 * 2.
  EXPECT_EQ(solo_heart(2, 1.0), (Rect{151, 168, 22, 22}));

  const SoloHudLayout b = solo_hud_layout(2560, 1440, 2.0, false);
  EXPECT_EQ(b.header, (Rect{48, 40, 620, 128}));
  EXPECT_EQ(b.stats, (Rect{48, 188, 620, 260}));
  EXPECT_EQ(b.status_line, (Point{80, 344}));
  EXPECT_EQ(b.next_card, (Rect{2024, 40, 488, 300}));
  EXPECT_EQ(b.timer_card, (Rect{2024, 1292, 488, 108}));
  EXPECT_EQ(b.timer_bar, (Rect{2116, 1362, 368, 18}));
  EXPECT_EQ(b.panel.shadow, (Point{6, 8}));
  EXPECT_EQ(solo_heart(1, 2.0), (Rect{246, 336, 44, 44}));

  // At the smallest scale the minimum sizes hold.
  const SoloHudLayout c = solo_hud_layout(1024, 700, 0.8, true);
  // Sizes are cut, not rounded: 32 * 0.8 = 25.6 gives 25 and 26 * 0.8 = 20.8 gives 20.
  EXPECT_EQ(c.header_icon.w, 25);
  EXPECT_EQ(c.timer_icon.w, 20);
  EXPECT_EQ(c.timer_bar.h, 7);
  EXPECT_EQ(solo_heart(0, 0.8).w, 17);
}

TEST(SoloHud, HoldBannerAndHelpBar) {
  const SoloHoldBannerLayout h1 = solo_hold_banner_layout(1280, 1.0);
  EXPECT_EQ(h1.banner, (Rect{460, 20, 360, 62}));
  EXPECT_EQ(h1.icon, (Rect{474, 38, 26, 26}));
  EXPECT_EQ(h1.text, (Point{510, 32}));
  EXPECT_EQ(h1.bar, (Rect{510, 58, 292, 10}));
  const SoloHoldBannerLayout h2 = solo_hold_banner_layout(1280, 2.0);
  EXPECT_EQ(h2.banner, (Rect{280, 40, 720, 124}));
  EXPECT_EQ(h2.bar, (Rect{380, 116, 584, 20}));
  EXPECT_EQ(h2.outline, 4);

  EXPECT_EQ(help_bar_layout(1280, 860, 1.0).bar, (Rect{270, 812, 740, 38}));
  // The bar is 740 px wide at scale 1, too wide for this window, so it is limited to 600 - 20 =
  // 580 and keeps 10 px on either side.
  EXPECT_EQ(help_bar_layout(600, 450, 1.0).bar, (Rect{10, 402, 580, 38}));
  EXPECT_EQ(help_bar_layout(2560, 1440, 2.0).bar, (Rect{540, 1344, 1480, 76}));
}

// Height colour and status line have separate thresholds. At 15 the status already warns while the
// height stays in the success colour, and at 47 the status shows danger while the height still
// warns. Merging the two scales would break these rows.
TEST(SoloHud, ThresholdColours) {
  struct {
    double wobble;
    Rgb height;
    ColoredText status;
  } const wobble_cases[] = {
      {0.0, SUCCESS_COLOR, {"Status: Super Stabil", SUCCESS_COLOR}},
      {15.0, SUCCESS_COLOR, {"Status: Wackelt leicht", WARNING_COLOR}},
      {17.0, SUCCESS_COLOR, {"Status: Wackelt leicht", WARNING_COLOR}},
      {20.0, WARNING_COLOR, {"Status: Wackelt leicht", WARNING_COLOR}},
      {47.0, WARNING_COLOR, {"Status: ACHTUNG WACKLIG!", DANGER_COLOR}},
      {50.0, DANGER_COLOR, {"Status: ACHTUNG WACKLIG!", DANGER_COLOR}},
  };
  for (const auto& c : wobble_cases) {
    EXPECT_EQ(height_color(c.wobble), c.height) << c.wobble;
    EXPECT_EQ(solo_status_text(c.wobble), c.status) << c.wobble;
  }
  // A target height above zero replaces the wobble status, even at a wobble of 80; with a target
  // of 0 the wobble decides again.
  EXPECT_EQ(solo_status_text(80.0, 15.0), (ColoredText{"Ziel: 15 Blöcke", ACCENT_PINK}));
  EXPECT_EQ(solo_status_text(80.0, 0.0).text, "Status: ACHTUNG WACKLIG!");

  // The colour follows the raw time and not the rounded text: 2.99 reads as 3.0s but already
  // counts as below 3.
  EXPECT_EQ(drop_timer_text(2.99), (ColoredText{"Auto-Drop: 3.0s", DANGER_COLOR}));
  EXPECT_EQ(drop_timer_text(3.0).color, WARNING_COLOR);
  EXPECT_EQ(drop_timer_text(5.0).color, TEXT_COLOR);
  EXPECT_EQ(drop_timer_text(-0.4).text, "Auto-Drop: 0.0s");
  // The bar is coloured by the remaining share, with steps at a quarter and a half, whereas the
  // text goes by seconds.
  EXPECT_EQ(drop_timer_bar_color(bar_fraction(2.49, 10.0)), DANGER_COLOR);
  EXPECT_EQ(drop_timer_bar_color(bar_fraction(2.5, 10.0)), WARNING_COLOR);
  EXPECT_EQ(drop_timer_bar_color(bar_fraction(5.0, 10.0)), ACCENT_COLOR);

  // The first argument is a zero-based index, the second the number of filled hearts: index 0 of 1
  // is filled, index 1 of 1 is empty.
  EXPECT_EQ(heart_color(0, 1), DANGER_COLOR);
  EXPECT_EQ(heart_color(1, 1), EMPTY_HEART_COLOR);
  EXPECT_EQ(heart_color(0, 0), EMPTY_HEART_COLOR);
  EXPECT_EQ(heart_color(2, 5), DANGER_COLOR);
}

TEST(SoloHud, HoldBannerContent) {
  // Accent and bar change colour at different points: the bar has turned at 1.98 of 3.0, a share
  // of 0.66, while the accent is still pink at 1.99.
  EXPECT_EQ(solo_hold_banner(1.99, 3.0, "TURM HALTEN").accent, ACCENT_PINK);
  EXPECT_EQ(solo_hold_banner(2.0, 3.0, "TURM HALTEN").accent, SUCCESS_COLOR);
  EXPECT_EQ(solo_hold_banner(1.97, 3.0, "").bar_color, ACCENT_PINK);
  EXPECT_EQ(solo_hold_banner(1.98, 3.0, "").bar_color, SUCCESS_COLOR);
  EXPECT_EQ(solo_hold_banner(1.0, 3.0, "").text, "Halte den Turm stabil!: 2.0s");
  EXPECT_EQ(solo_hold_banner(1.0, 3.0, "NEUER REKORD HALTEN").text, "NEUER REKORD HALTEN: 2.0s");
  EXPECT_EQ(solo_hold_banner(4.0, 0.0, "").fraction, 1.0);  // a zero maximum counts as 0.1
  // Half of the hold time fills half of the 292 px bar, 146 px.
  EXPECT_EQ(bar_fill_width(292, bar_fraction(1.5, 3.0)), 146);
  EXPECT_EQ(bar_fraction(-1.0, 3.0), 0.0);
}

TEST(SoloHud, Texts) {
  EXPECT_EQ(solo_height_text(5.26), "Höhe: 5.3 Blöcke");
  EXPECT_EQ(solo_counts_text(12, 840), "Steine: 12   Punkte: 840");
}

// ---- Battle HUD -----------------------------------------------------------------

TEST(BattleHud, CardsAndBannerAtScaleOneAndTwo) {
  const BattleHudLayout a = battle_hud_layout(1280, 1.0);
  EXPECT_EQ(a.player_card, (Rect{24, 16, 320, 82}));
  EXPECT_EQ(a.player_icon, (Rect{34, 28, 32, 32}));
  // Mirrors the player card: 936 + 320 leaves 24 px to the right edge. The match card is centred
  // between them, (1280 - 410) / 2 = 435.
  EXPECT_EQ(a.opponent_card, (Rect{936, 16, 320, 82}));
  EXPECT_EQ(a.opponent_icon, (Rect{948, 28, 32, 32}));
  EXPECT_EQ(a.match_card, (Rect{435, 16, 410, 82}));
  EXPECT_EQ(a.mode_center, (Point{640, 32}));
  EXPECT_EQ(a.preview_origin, (Point{555, 76}));
  EXPECT_EQ(a.timer_text, (Point{630, 50}));
  EXPECT_EQ(a.timer_bar, (Rect{630, 74, 200, 9}));

  const BattleHudLayout b = battle_hud_layout(2560, 2.0);
  EXPECT_EQ(b.player_card, (Rect{48, 32, 640, 164}));
  EXPECT_EQ(b.opponent_card, (Rect{1872, 32, 640, 164}));
  EXPECT_EQ(b.match_card, (Rect{870, 32, 820, 164}));
  EXPECT_EQ(b.timer_bar, (Rect{1260, 148, 400, 18}));

  const BattleHoldBannerLayout h1 = battle_hold_banner_layout(1280, 1.0);
  // Starts 8 px below the cards, which end at 16 + 82 = 98, so it doesn't cover them.
  EXPECT_EQ(h1.banner, (Rect{390, 106, 500, 52}));
  EXPECT_EQ(h1.icon, (Rect{404, 120, 24, 24}));
  EXPECT_EQ(h1.title, (Point{438, 114}));
  EXPECT_EQ(h1.bar, (Rect{438, 140, 432, 7}));
  const BattleHoldBannerLayout h2 = battle_hold_banner_layout(2560, 2.0);
  EXPECT_EQ(h2.banner, (Rect{780, 212, 1000, 104}));
  EXPECT_EQ(h2.bar, (Rect{876, 280, 864, 14}));
}

// The next-piece preview sits below the mode line and inside the card for every
// piece at every scale (preview cubes of max(12, 22s) px, the line in type of
// max(9, 13s) px, whose line height is at most 1.2 times that).
TEST(BattleHud, NextPiecePreviewClearsTheModeLine) {
  for (const double s : {0.8, 1.0, 1.25, 1.5, 2.0, 3.5}) {
    const BattleHudLayout l = battle_hud_layout(1280, s);
    // Repeats the layout's cube size so that the test can place blocks itself; if the size rule
    // changes there, this line has to follow. At scale 0.8, 17.6 is cut to 17.
    const int preview = std::max(12, static_cast<int>(22 * s));
    // The mode line is placed by its centre, so half of the 1.2 line height, 0.6, reaches below
    // it. At scale 1 that is 32 + 0.6 * 13 = 39.8.
    const double line_bottom = l.mode_center.y + 0.6 * std::max(9, static_cast<int>(13 * s));
    for (const ShapeDefinition& shape : SHAPE_DEFINITIONS) {
      for (const Vec2& b : shape.blocks) {
        const int cy = l.preview_origin.y + static_cast<int>(b.y * preview);
        EXPECT_GE(cy - preview / 2, line_bottom) << shape.letter << " at scale " << s;
        // An odd cube has unequal halves: for 17 px, 8 lie above the centre and 9 below.
        // Subtracting the upper half from the full size keeps the odd pixel in the check.
        EXPECT_LE(cy + preview - preview / 2, l.match_card.y + l.match_card.h) << shape.letter << " at scale " << s;
      }
    }
  }
}

// Rows check precedence as well as text: won comes before lost, and lost before holding. The gap
// is the opponent's height minus one's own, so missing data against 1.5 gives -1.5. Differences of
// 0.19 either way count as level, while 0.3 is spelled out. Designated initialisers must follow
// the declaration order of StateUpdate.
TEST(BattleHud, OpponentLine) {
  struct {
    const char* name;
    std::optional<StateUpdate> opponent;
    double own;
    ColoredText line;
  } const cases[] = {
      {"NoDataYet", std::nullopt, 1.5, {"Höhe: 0.0  |  0 Steine (-1.5 Blöcke)", ACCENT_PINK}},
      {"LevelAbove", StateUpdate{.height = 4.19, .blocks_count = 7}, 4.0, {"Höhe: 4.2  |  7 Steine (Gleichauf)", ACCENT_PINK}},
      {"LevelBelow", StateUpdate{.height = 3.81}, 4.0, {"Höhe: 3.8  |  0 Steine (Gleichauf)", ACCENT_PINK}},
      {"Ahead", StateUpdate{.height = 4.3}, 4.0, {"Höhe: 4.3  |  0 Steine (+0.3 Blöcke)", ACCENT_PINK}},
      {"WonBeatsLost", StateUpdate{.lost = true, .won = true}, 0.0, {"Hat das Ziel erreicht!", SUCCESS_COLOR}},
      {"LostBeatsHold", StateUpdate{.lost = true, .hold_timer = 1.0}, 0.0, {"Block verloren! (Verloren)", DANGER_COLOR}},
      {"Holding", StateUpdate{.hold_timer = 1.25}, 0.0, {"Hält Ziel: 1.2s / 3.0s!", WARNING_COLOR}},
  };
  for (const auto& c : cases) EXPECT_EQ(battle_opponent_line(c.opponent, c.own), c.line) << c.name;
}

TEST(BattleHud, TitlesModeAndHoldBanner) {
  // Names keep 12 characters, and a cut one says so.
  EXPECT_EQ(battle_player_title("Maximilianeum Müller"), "DU: Maximilianeu…");
  // The limit counts characters, not bytes: the twelve kept here take 14 bytes in UTF-8, and
  // cutting by bytes could split an umlaut. The next line has exactly twelve characters and gets
  // no ellipsis.
  EXPECT_EQ(battle_opponent_title("Jürgen-Ölberger-Straße"), "GEGNER: Jürgen-Ölber…");
  EXPECT_EQ(battle_opponent_title("Jürgen-Ölber"), "GEGNER: Jürgen-Ölber");
  EXPECT_EQ(battle_opponent_title(""), "GEGNER: Gegner");
  EXPECT_EQ(battle_player_line(2.0, 5, 30.0), (ColoredText{"Höhe: 2.0 Blöcke  |  5 Steine", WARNING_COLOR}));
  EXPECT_EQ(battle_mode_line(BattleMode::Race, 15.0), "DUO RACE (ZIEL: 15 BLÖCKE)");
  EXPECT_EQ(battle_mode_line(BattleMode::Survival, 15.0), "DUO SURVIVAL");

  EXPECT_FALSE(battle_hold_banner(0.0, std::nullopt));
  // Both sides are holding here, and one's own banner wins. It shows the time left, 3.0 - 1.0 =
  // 2.0s.
  const auto own = battle_hold_banner(1.0, StateUpdate{.hold_timer = 2.0});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->title, "ZIEL ERREICHT! HALTE TURM: 2.0s");
  EXPECT_EQ(own->color, SUCCESS_COLOR);
  // A timer past the 3 seconds is limited on both outputs: the time left stops at 0.0s instead of
  // -0.4s, and the bar's share stops at 1.
  const auto theirs = battle_hold_banner(0.0, StateUpdate{.hold_timer = 3.4});
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->title, "ACHTUNG: GEGNER HÄLT DAS ZIEL: 0.0s!");
  EXPECT_EQ(theirs->color, DANGER_COLOR);
  EXPECT_EQ(theirs->fraction, 1.0);
}

}  // namespace
