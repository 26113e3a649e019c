/*
 * Drives the solo rules frame by frame on a scripted tower, whose height and lost pieces the tests
 * set by hand, so no physics is involved. In each frame the rules take their own steps, then the
 * input runs, then the outcome is collected; the fixture gathers sounds, texts and results over
 * the whole run. A table of height scripts covers the banking of heights, and single tests cover
 * drops, steering, lives and restarts. Time is counted in frames, sixty to the second: a hold
 * takes 180 frames and the auto-drop comes after 600.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/solo_rules.h"
#include "support/scripted_tower.h"
#include "support/test_helpers.h"

using namespace wt;

namespace {

using test::count;

struct SoloFixture : ::testing::Test {
  // One frame: the rules' own steps, then the input, then the frame's outcome.
  template <typename Input>
  SoloFrame frame(Input input, HeldKeys held = {}) {
    // Timers, holds and lost pieces are handled here, before the input. A game can therefore
    // already be over when the input of the same frame runs.
    rules.begin_frame(tower, held);
    input();
    SoloFrame f = rules.end_frame();
    // The events belong to one frame only, so they are added to the running lists before the next
    // frame replaces them.
    all_sounds.insert(all_sounds.end(), f.events.sounds.begin(), f.events.sounds.end());
    all_texts.insert(all_texts.end(), f.events.texts.begin(), f.events.texts.end());
    if (f.result_to_save) saved.push_back(*f.result_to_save);
    return f;
  }
  SoloFrame frame() {
    return frame([] {});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void drop() {
    frame([this] { rules.request_drop(tower); });
  }
  // Picks texts by colour, because the colour tells the kinds apart: held heights use
  // SUCCESS_COLOR and lost lives DANGER_COLOR.
  std::vector<std::string> texts_in(Rgb color) const {
    std::vector<std::string> out;
    for (const auto& t : all_texts) {
      if (t.color == color) out.push_back(t.text);
    }
    return out;
  }

  test::ScriptedTower tower;
  // The 0.0 means that no best height is stored, and the pieces come in a fixed order that starts
  // with I, O, T.
  SoloRules rules{0.0, test::cycling_pieces()};
  std::vector<std::string_view> all_sounds;
  std::vector<FloatingTextEvent> all_texts;
  std::vector<SoloResult> saved;
};

// ---- Holding a new height ------------------------------------------------------

struct Phase {
  int frames;
  // Must not be empty, since the frame number is taken modulo its size.
  std::vector<double> heights;  // cycled frame by frame
  bool drop_first = false;      // a manual drop in the phase's first frame
};

// One row of the table: the stored best, the script to play, and what must be banked, scored and
// announced at its end.
struct HoldCase {
  const char* name;
  double prev_best;
  std::vector<Phase> script;
  double verified;
  int score;
  std::vector<std::string> success_texts;
};

// Lets GoogleTest print a case by its name instead of dumping the bytes of the struct.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class SoloHold : public SoloFixture, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(SoloHold, BanksOnlyWhatTheTowerHeld) {
  const HoldCase& c = GetParam();
  rules.prev_best_height = c.prev_best;
  for (const Phase& p : c.script) {
    for (int i = 0; i < p.frames; ++i) {
      // Set before the frame starts, because the rules measure the tower at the start of the
      // frame.
      tower.height = p.heights[static_cast<std::size_t>(i) % p.heights.size()];
      frame([&] {
        if (p.drop_first && i == 0) rules.request_drop(tower);
      });
    }
  }
  EXPECT_DOUBLE_EQ(rules.verified_height, c.verified);
  // Peaks that were not held leave no trace: the swaying tower touches 5.6, but both heights end
  // at 5.3.
  EXPECT_DOUBLE_EQ(rules.max_height, c.verified);
  EXPECT_EQ(rules.score, c.score);
  EXPECT_EQ(texts_in(SUCCESS_COLOR), c.success_texts);
  // Each banked height plays the sound exactly once, along with its text.
  EXPECT_EQ(count(all_sounds, SOUND_BLING), static_cast<int>(c.success_texts.size()));
}

// A banked block is worth 120 points, so 5.3 gives 636, and a later 6.5 adds only 1.2 · 120 = 144.
// A manual drop adds 35. In the cancelled hold the tower stands for 240 frames in all, but only
// about 120 of them follow the drop. Every script stays below 600 frames (the longest has 580),
// because an auto-drop would add points and restart the hold.
INSTANTIATE_TEST_SUITE_P(
    Script, SoloHold,
    ::testing::Values(
        HoldCase{"SwayingTowerBanksItsLowestHeight", 0.0, {{200, {5.6, 5.3, 5.45}}}, 5.3, 636,
                 {"Stabilisiert! 5.3 Blöcke"}},
        HoldCase{"SinkingBackBeforeThreeSecondsBanksNothing", 0.0, {{170, {4.0}}, {30, {0.05}}}, 0.0, 0, {}},
        HoldCase{"ADropCancelsTheHoldUnderWay", 0.0, {{120, {4.0}}, {120, {4.0}, true}}, 0.0, 35, {}},
        HoldCase{"AfterTheDropTheHoldStartsOver", 0.0, {{120, {4.0}}, {200, {4.0}, true}}, 4.0, 35 + 480,
                 {"Stabilisiert! 4.0 Blöcke"}},
        HoldCase{"WithinTheToleranceIsNoNewHeight", 0.0, {{200, {2.0}}, {380, {2.09}}}, 2.0, 240,
                 {"Stabilisiert! 2.0 Blöcke"}},
        HoldCase{"EachNewHeightEarnsOnlyItsGain", 0.0, {{200, {2.0}}, {200, {3.0}}}, 3.0, 240 + 120,
                 {"Stabilisiert! 2.0 Blöcke", "Stabilisiert! 3.0 Blöcke"}},
        HoldCase{"RecordTextsNeedAStoredBest", 4.0, {{200, {5.3}}, {200, {6.5}}}, 6.5, 636 + 144,
                 {"NEUER HIGHSCORE! 5.3 BLÖCKE", "NEUER HIGHSCORE! 6.5 BLÖCKE"}},
        HoldCase{"BelowTheStoredBestIsNoRecord", 6.0, {{200, {5.3}}}, 5.3, 636, {"Stabilisiert! 5.3 Blöcke"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoloFixture, HoldBannerShowsTheHoldUnderWayAndItsTitle) {
  tower.height = 5.0;
  frames(60);
  // Sixty frames are one second of the hold.
  EXPECT_NEAR(rules.hud_hold_timer(), 1.0, 1e-9);
  EXPECT_EQ(rules.hold_title(), "TURM HALTEN");  // no stored best: never a record

  // The title compares the height being held, 5.0, with the stored best: 4.5 would be beaten, 5.5
  // would not.
  rules.prev_best_height = 4.5;
  EXPECT_EQ(rules.hold_title(), "NEUER REKORD HALTEN");
  rules.prev_best_height = 5.5;
  EXPECT_EQ(rules.hold_title(), "TURM HALTEN");

  // A single frame without height is enough to clear the timer.
  tower.height = 0.0;
  frame();
  EXPECT_EQ(rules.hud_hold_timer(), 0.0);
}

TEST_F(SoloFixture, StabilisedTextSitsAboveTheTowerTop) {
  tower.height = 2.0;
  // The hold is complete after 180 frames; one more keeps the test off the exact boundary.
  frames(181);
  ASSERT_EQ(all_texts.size(), 1u);
  EXPECT_DOUBLE_EQ(all_texts[0].x, 640.0);
  // The plate's top is at 726, two blocks of 36 pixels take 72, and the text sits 35 above that.
  EXPECT_DOUBLE_EQ(all_texts[0].y, 726.0 - 72.0 - 35.0);
  EXPECT_EQ(all_texts[0].size, 24);
}

// ---- Drops ---------------------------------------------------------------------

TEST_F(SoloFixture, ManualDropInOrder) {
  tower.drop_rise = 2.0;  // the new piece hangs above the tower
  rules.control.target_x_offset = 40.0;
  rules.control.target_rot_idx = 3;
  // Asserted first, since the checks on the dropped letter and on the queue below rest on this
  // order.
  ASSERT_EQ(rules.current_piece, 'I');
  ASSERT_EQ(rules.next_piece, 'O');

  const SoloFrame f = frame([this] { rules.request_drop(tower); });
  ASSERT_EQ(tower.drops.size(), 1u);
  EXPECT_EQ(tower.drops[0].letter, 'I');
  EXPECT_EQ(tower.drops[0].x_offset, 40.0);
  EXPECT_EQ(tower.drops[0].rotation, 3);
  EXPECT_EQ(f.events.sounds, std::vector<std::string_view>{SOUND_DROP});
  EXPECT_EQ(rules.pieces_placed, 1);
  EXPECT_EQ(rules.score, 35);
  EXPECT_EQ(rules.control.drop_cooldown, 12);
  EXPECT_EQ(rules.control.piece_timer, 10.0);
  const double top = 726.0 - 2.0 * 36;  // measured after the drop
  // The effects appear where the piece was aimed: the centre at 640 plus the offset of 40.
  EXPECT_EQ(f.events.confetti, (std::vector<ConfettiEvent>{{680.0, top, 14}}));
  EXPECT_EQ(f.events.texts, (std::vector<FloatingTextEvent>{{"Drop!", 680.0, top - 30.0, ACCENT_PINK, 24}}));
  EXPECT_EQ(rules.current_piece, 'O');
  EXPECT_EQ(rules.next_piece, 'T');
}

TEST_F(SoloFixture, TenSecondsWithoutADropDropsAutomatically) {
  // One frame short of ten seconds, so the next frame alone must cause the drop.
  frames(599);
  EXPECT_TRUE(tower.drops.empty());
  const SoloFrame f = frame();
  ASSERT_EQ(tower.drops.size(), 1u);
  // An automatic drop earns 30 points, five fewer than a manual one.
  EXPECT_EQ(rules.score, 30);
  ASSERT_EQ(f.events.texts.size(), 1u);
  EXPECT_EQ(f.events.texts[0].text, "Auto-Drop!");
  EXPECT_EQ(f.events.texts[0].color, WARNING_COLOR);
  EXPECT_EQ(rules.control.piece_timer, 10.0);
}

TEST_F(SoloFixture, CooldownBlocksDropsForTwelveFrames) {
  drop();
  // The cooldown counts down before the input: after the first drop these eleven frames still find
  // it at 11 down to 1, and the twelfth finds it at 0.
  for (int i = 1; i <= 11; ++i) drop();  // Space or left click, every frame
  EXPECT_EQ(tower.drops.size(), 1u);
  drop();
  EXPECT_EQ(tower.drops.size(), 2u);
}

TEST_F(SoloFixture, SteeringAndRotation) {
  // Twenty nudges of 10 would reach 200.
  for (int i = 0; i < 20; ++i) rules.nudge(+1);
  EXPECT_EQ(rules.control.target_x_offset, 165.0);  // clamped to the plate + 20
  rules.nudge(-1);
  EXPECT_EQ(rules.control.target_x_offset, 155.0);
  // A held key moves 5 per frame, half as far as a nudge.
  frame([] {}, HeldKeys{.left = true});
  EXPECT_EQ(rules.control.target_x_offset, 150.0);

  rules.aim(pointer_x_offset(1280.0 / 2 + 100.0, 1280, 2.0));  // 100 window px at scale 2
  EXPECT_EQ(rules.control.target_x_offset, 50.0);
  // The left edge of the window is 640 from the centre, so the aim is clamped to −165.
  rules.aim(pointer_x_offset(0.0, 1280, 1.0));
  EXPECT_EQ(rules.control.target_x_offset, -165.0);

  const SoloFrame f = frame([this] {
    rules.rotate(-1);  // wheel towards the user
    rules.rotate(2);   // two notches away
  });
  EXPECT_EQ(rules.control.target_rot_idx, 1);
  // The sound plays once per notch, so −1 and +2 make three, although the piece ends only one step
  // from where it began.
  EXPECT_EQ(count(f.events.sounds, SOUND_ROTATE), 3);
}

// ---- Lives, game over and restart ----------------------------------------------

TEST_F(SoloFixture, TwoPiecesLostInOneFrameCostTwoLives) {
  tower.fallen = {{600.0, pastel_color('T')}, {700.0, pastel_color('S')}};
  const SoloFrame f = frame();
  EXPECT_EQ(rules.lives, 1);
  EXPECT_FALSE(rules.done);
  // Each lost piece is announced on its own with the count left after it, not as one loss of two.
  EXPECT_EQ(texts_in(DANGER_COLOR), (std::vector<std::string>{"-1 LEBEN! (2 übrig)", "-1 LEBEN! (1 übrig)"}));
  EXPECT_EQ(f.events.droplets, (std::vector<DropletEvent>{{600.0, 740.0, pastel_color('T'), 16},
                                                          {700.0, 740.0, pastel_color('S'), 16}}));
  EXPECT_EQ(count(f.events.sounds, SOUND_BOING), 2);
  EXPECT_FALSE(f.result_to_save);
}

TEST_F(SoloFixture, LastLifeEndsTheGameAndTheRestOfTheFrameIsNotCounted) {
  rules.lives = 1;
  rules.score = 500;
  rules.verified_height = 4.2;
  rules.pieces_placed = 9;
  // Three pieces are lost but one life is left: the first ends the game, and the other two bring
  // no text and no sound.
  tower.fallen = {{600.0, DANGER_COLOR}, {610.0, DANGER_COLOR}, {620.0, DANGER_COLOR}};
  const SoloFrame f = frame([this] {
    rules.request_drop(tower);
    rules.nudge(+1);
  });
  EXPECT_TRUE(rules.done);
  EXPECT_EQ(rules.lives, 0);
  EXPECT_EQ(texts_in(DANGER_COLOR), (std::vector<std::string>{"-1 LEBEN! (0 übrig)", "TURM EINGESTÜRZT!"}));
  EXPECT_EQ(count(f.events.sounds, SOUND_BOING), 1);
  EXPECT_TRUE(tower.drops.empty());  // input stops with the game
  EXPECT_EQ(rules.control.target_x_offset, 0.0);
  // The result holds the score, the verified height and the pieces placed as they stood when the
  // last life went.
  EXPECT_EQ(saved, (std::vector<SoloResult>{{500, 4.2, 9}}));

  // Once ended, the timer, the hold and the life checks stand still; the result is written once.
  tower.height = 8.0;
  tower.fallen = {{600.0, DANGER_COLOR}};
  // 700 frames are longer than both the hold and the auto-drop time, so either would have shown up
  // by now.
  frames(700);
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_TRUE(tower.drops.empty());
  EXPECT_EQ(rules.verified_height, 4.2);
  // The lost piece is still in the list: after the end the rules no longer collect any.
  EXPECT_EQ(tower.fallen.size(), 1u);
}

TEST_F(SoloFixture, RestartKeepsGhostAndCooldownAndStartsAFreshGame) {
  rules.control.target_x_offset = -70.0;
  rules.control.target_rot_idx = 2;
  // Sets the cooldown to 12, which the restart below must carry over.
  drop();
  rules.lives = 1;
  tower.fallen = {{640.0, DANGER_COLOR}};
  frame();
  ASSERT_TRUE(rules.done);
  ASSERT_EQ(saved.size(), 1u);

  frame([this] { rules.restart(tower, 3.5); });
  EXPECT_EQ(tower.resets, 1);
  EXPECT_FALSE(rules.done);
  EXPECT_EQ(rules.lives, 3);
  EXPECT_EQ(rules.score, 0);
  EXPECT_EQ(rules.pieces_placed, 0);
  EXPECT_FALSE(rules.highscore_saved);
  EXPECT_EQ(rules.prev_best_height, 3.5);
  EXPECT_EQ(rules.control.piece_timer, 10.0);
  EXPECT_EQ(rules.control.target_x_offset, -70.0);
  EXPECT_EQ(rules.control.target_rot_idx, 2);
  // The drop set it to 12, and two frames have begun since: the one that ended the game and the
  // one with the restart.
  EXPECT_EQ(rules.control.drop_cooldown, 10);  // carried over, still counting down
  EXPECT_EQ(saved.size(), 1u);
}

// Space pressed in the very frame the last life goes: the game's result is still
// written, and it counts as the stored best of the next game.
TEST_F(SoloFixture, RestartInTheFrameTheGameEndsKeepsItsResult) {
  rules.lives = 1;
  rules.score = 300;
  rules.verified_height = 6.0;
  rules.pieces_placed = 7;
  tower.fallen = {{640.0, DANGER_COLOR}};
  // The game ends at the start of this frame, then the restart runs before the outcome is
  // collected, so the pending result has to survive the reset.
  frame([this] { rules.restart(tower, 2.0); });
  EXPECT_EQ(saved, (std::vector<SoloResult>{{300, 6.0, 7}}));
  EXPECT_FALSE(rules.done);
  // The caller passed 2.0, which does not yet know of the game just ended; its 6.0 is higher and
  // wins.
  EXPECT_EQ(rules.prev_best_height, 6.0);
}

}  // namespace
