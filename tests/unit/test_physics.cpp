#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "core/clock.h"
#include "core/physics_engine.h"
#include "support/scenes.h"

using namespace wt;

namespace {

struct Reaction {
  double impulse;
  bool first_landing;
};

// An engine on a fixed clock whose impact sounds are recorded.
struct PhysicsFixture : ::testing::Test {
  PhysicsFixture() {
    clock::set_ticks_ms(10'000);
    engine.on_jelly_impact = [this](double impulse, bool first) { reactions.push_back({impulse, first}); };
  }
  ~PhysicsFixture() override { clock::set_ticks_ms(std::nullopt); }

  int first_landings() const {
    int n = 0;
    for (const auto& r : reactions) n += r.first_landing ? 1 : 0;
    return n;
  }

  TowerPhysicsEngine engine;
  std::vector<Reaction> reactions;
};

}  // namespace

TEST_F(PhysicsFixture, EmptyEngineAndFirstSpawn) {
  EXPECT_DOUBLE_EQ(engine.get_top_y(), 726.0);
  EXPECT_DOUBLE_EQ(engine.get_height_in_blocks(), 0.0);
  EXPECT_DOUBLE_EQ(engine.get_wobble_factor(), 0.0);
  const PlacedBlock& p = engine.drop_piece('T', 25.0, 1);
  EXPECT_DOUBLE_EQ(p.position().x, 665.0);
  EXPECT_DOUBLE_EQ(p.position().y, 678.0);
  EXPECT_DOUBLE_EQ(p.angle(), 0.0);
  EXPECT_EQ(p.spawn_time, 10'000u);
  EXPECT_FALSE(p.has_landed);
  EXPECT_EQ(p.color, pastel_color('T'));
  // A spawned piece hangs above the tower and counts towards its top.
  EXPECT_LT(engine.get_top_y(), 726.0);
}

TEST_F(PhysicsFixture, EachPieceLandsOnceAndRestingTowerStaysQuiet) {
  test::build_settled_tower(engine, 8);
  EXPECT_EQ(first_landings(), 8);
  for (const auto& p : engine.placed_blocks()) EXPECT_TRUE(p->has_landed);
  EXPECT_NEAR(engine.get_height_in_blocks(), 5.0, 0.1);  // rows of 3 O, 2 I, 3 O pieces: 2 + 1 + 2 blocks
  EXPECT_LT(engine.get_wobble_factor(), 1.0);

  // Resting contacts that break and re-form stay under the threshold: nothing reacts.
  reactions.clear();
  test::run_frames(engine, 300);
  EXPECT_TRUE(reactions.empty());
  EXPECT_TRUE(engine.get_and_clear_recent_impacts().empty());
}

TEST_F(PhysicsFixture, StrongImpactSquashIsClampedAtTheMomentOfImpact) {
  PlacedBlock& p = engine.drop_piece('O', 0.0, 0);
  cpBodySetVelocity(p.body, cpv(0.0, 3000.0));
  p.squish_x = 1.2;
  p.squish_y = 0.85;
  bool hit = false;
  for (int i = 0; i < 30 && !hit; ++i) {
    engine.step_world(1.0 / 60.0);
    if (!reactions.empty()) {
      hit = true;
      EXPECT_GE(p.squish_y, 0.8);
      EXPECT_LE(p.squish_x, 1.25);
      EXPECT_DOUBLE_EQ(p.squish_y, 0.8);
      EXPECT_DOUBLE_EQ(p.squish_x, 1.25);
      EXPECT_TRUE(reactions.front().first_landing);
      EXPECT_GT(reactions.front().impulse, 150.0);
    }
  }
  ASSERT_TRUE(hit);
  const auto impacts = engine.get_and_clear_recent_impacts();
  ASSERT_FALSE(impacts.empty());
  EXPECT_NEAR(impacts.front().y, 726.0, 2.0);
  EXPECT_TRUE(engine.get_and_clear_recent_impacts().empty());
  // The spring then pulls back towards rest (and may overshoot on the way).
  test::run_frames(engine, 240);
  EXPECT_NEAR(p.squish_x, 1.0, 0.01);
  EXPECT_NEAR(p.squish_y, 1.0, 0.01);
}

TEST_F(PhysicsFixture, FallenPieceReportedOnceAfterGraceTime) {
  const PlacedBlock& keep = engine.drop_piece('O', 0.0, 0);
  test::drop_off_side(engine, +1);
  // Fall below the limit without the clock moving: too young to count.
  for (int i = 0; i < 60; ++i) engine.step(1.0 / 60.0);
  ASSERT_GT(engine.placed_blocks().back()->position().y, 766.0);
  EXPECT_TRUE(engine.check_fallen_blocks().empty());

  clock::advance_ms(650);
  auto fallen = engine.check_fallen_blocks();
  ASSERT_EQ(fallen.size(), 1u);
  EXPECT_EQ(fallen[0]->color, pastel_color('I'));
  EXPECT_GT(fallen[0]->position().x, 640.0 + 145.0);
  EXPECT_TRUE(engine.check_fallen_blocks().empty());
  ASSERT_EQ(engine.placed_blocks().size(), 1u);
  EXPECT_EQ(engine.placed_blocks()[0].get(), &keep);
  EXPECT_FALSE(cpSpaceContainsBody(engine.space(), fallen[0]->body));
}

TEST_F(PhysicsFixture, PiecesFarBelowThePlatformAreNotMeasured) {
  test::drop_off_side(engine, -1);
  for (int i = 0; i < 90 && engine.placed_blocks().back()->position().y <= 876.0; ++i) engine.step(1.0 / 60.0);
  ASSERT_GT(engine.placed_blocks().back()->position().y, 876.0);
  EXPECT_DOUBLE_EQ(engine.get_top_y(), 726.0);
  EXPECT_DOUBLE_EQ(engine.get_height_in_blocks(), 0.0);
  EXPECT_DOUBLE_EQ(engine.get_wobble_factor(), 0.0);
}

TEST_F(PhysicsFixture, ResetAndRemoveDropEverything) {
  test::build_settled_tower(engine, 5, 30);
  const PlacedBlock& last = *engine.placed_blocks().back();
  auto removed = engine.remove_block(last);
  ASSERT_TRUE(removed);
  EXPECT_EQ(engine.placed_blocks().size(), 4u);
  EXPECT_FALSE(engine.remove_block(*removed));  // no longer in the world
  engine.reset();
  EXPECT_TRUE(engine.placed_blocks().empty());
  EXPECT_DOUBLE_EQ(engine.get_top_y(), 726.0);
  EXPECT_EQ(engine.drop_piece('O', 0, 0).position().y, 678.0);
}

// The physics library is a release build: a debug build prints a banner for
// every new space (and aborts on soft assertions).
TEST(PhysicsLibrary, IsAReleaseBuildThatPrintsNothing) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  { TowerPhysicsEngine engine; }
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("Chipmunk"), std::string::npos) << out;
}
