// The game rules on the real physics world, driven frame by frame as the play
// screens drive them.
#include <gtest/gtest.h>

#include <cmath>

#include "core/battle_rules.h"
#include "core/clock.h"
#include "core/solo_rules.h"
#include "support/scripted_tower.h"

using namespace wt;

namespace {

// Freezes the game clock at 10,000 ms before each test, so time moves only when step_world moves
// it. The destructor takes the fixed value away again, or it would carry over into the next test
// of the same process.
struct EngineGame : ::testing::Test {
  EngineGame() { clock::set_ticks_ms(10'000); }
  ~EngineGame() override { clock::set_ticks_ms(std::nullopt); }

  // One physics step and the clock advance together, before the rules run, so the rules see a
  // world and a time of the same frame.
  void step_world() {
    engine.step(FRAME_DT);
    clock::advance_ms(17);
  }

  // The engine must be declared before the tower, which is built on a reference to it.
  TowerPhysicsEngine engine;
  EngineTower tower{engine};
};

TEST_F(EngineGame, SoloGameFromFirstDropToGameOver) {
  SoloRules rules(0.0, test::cycling_pieces("O"));
  std::vector<SoloResult> saved;
  auto frame = [&](auto input) {
    step_world();
    rules.begin_frame(tower, {});
    input();
    if (auto r = rules.end_frame().result_to_save) saved.push_back(*r);
  };
  auto idle = [&](int frames) {
    for (int i = 0; i < frames; ++i) frame([] {});
  };

  // A row of three O pieces: two blocks high once it has held for three seconds.
  for (double x : {-76.0, 0.0, 76.0}) {
    rules.aim(x);
    frame([&] { rules.request_drop(tower); });
    // Ninety frames outlast the drop cooldown and let the piece settle before the next one.
    idle(90);
  }
  // Long enough for the hold, but short enough that the ten-second auto-drop does not add a fourth
  // piece.
  idle(200);
  EXPECT_NEAR(rules.verified_height, 2.0, 0.1);
  EXPECT_EQ(rules.score, 3 * 35 + static_cast<int>(rules.verified_height * 120));

  // Pieces dropped beyond the edge fall off and cost the lives.
  rules.aim(MAX_OFFSET);
  // One piece every 80 frames, each lost before the next is dropped: three standing and three lost
  // give the six placed below. The limit of 2000 frames ends the loop if the game never does.
  for (int i = 0; i < 2000 && !rules.done; ++i) {
    frame([&] {
      if (i % 80 == 0) rules.request_drop(tower);
    });
  }
  ASSERT_TRUE(rules.done);
  EXPECT_EQ(rules.lives, 0);
  EXPECT_EQ(engine.placed_blocks().size(), 3u);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].height, rules.verified_height);
  EXPECT_EQ(saved[0].pieces_placed, 6);

  frame([&] { rules.restart(tower, saved[0].height); });
  EXPECT_TRUE(engine.placed_blocks().empty());
  EXPECT_EQ(rules.control.target_x_offset, MAX_OFFSET);
}

TEST_F(EngineGame, BattleStateUpdateDescribesTheOwnTower) {
  BattleSettings s;
  s.player_name = "Anna";
  s.opponent_name = "Bert";
  s.piece_sequence = "TL";
  BattleRules rules(s);
  std::optional<StateUpdate> sent;
  for (int i = 1; i <= 60; ++i) {
    step_world();
    rules.begin_frame(tower, {}, std::nullopt, {});
    if (i == 1 || i == 30) {
      rules.aim(i == 1 ? -80.0 : 80.0);
      rules.request_drop(tower);
    }
    if (auto u = rules.end_frame(tower).state_update) sent = u;
  }
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->blocks_count, 2);
  ASSERT_EQ(sent->cubes.size(), 2u);
  EXPECT_EQ(sent->cubes[0].letter, 'T');
  EXPECT_EQ(sent->cubes[1].letter, 'L');
  EXPECT_NEAR(sent->cubes[0].x, -80.0, 15.0);  // relative to the plate's centre
  EXPECT_NEAR(sent->cubes[1].x, 80.0, 15.0);
  EXPECT_NEAR(sent->height, engine.get_height_in_blocks(), 0.01);
  EXPECT_EQ(sent->height, std::round(sent->height * 100.0) / 100.0);
}

}  // namespace
