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
  EXPECT_EQ(p.spawn_time, 0u);  // the world's own clock, not the wall's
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

// A standing tower sleeps; a piece dropped onto it wakes it, lands with its
// sound and squash, and the tower goes back to sleep once it is still again.
TEST_F(PhysicsFixture, ARestingTowerSleepsUntilAPieceLandsOnIt) {
  test::build_settled_tower(engine, 8);
  test::run_frames(engine, 100);
  for (const auto& p : engine.placed_blocks()) {
    EXPECT_TRUE(p->is_resting());
    EXPECT_EQ(p->velocity().x, 0.0);
    EXPECT_EQ(p->angular_velocity(), 0.0);
  }
  EXPECT_EQ(engine.get_wobble_factor(), 0.0);

  reactions.clear();
  const double top = engine.get_top_y();
  const PlacedBlock& fresh = engine.drop_piece('T', 0.0, 0);
  bool tower_woke = false;
  for (int i = 0; i < 60 && !fresh.has_landed; ++i) {
    engine.step(1.0 / 60.0);
    for (const auto& p : engine.placed_blocks()) tower_woke |= p.get() != &fresh && !p->is_resting();
  }
  ASSERT_TRUE(fresh.has_landed);
  EXPECT_TRUE(tower_woke);
  EXPECT_EQ(first_landings(), 1);
  EXPECT_LT(fresh.squish_y, 1.0);
  EXPECT_FALSE(engine.get_and_clear_recent_impacts().empty());

  test::run_frames(engine, 150);
  EXPECT_LT(engine.get_top_y(), top - BLOCK_SIZE);  // the T stands on the tower
  for (const auto& p : engine.placed_blocks()) EXPECT_TRUE(p->is_resting());
}

// Sleeping never holds up a piece that has begun to tip: with its centre of
// gravity a few hundredths of a pixel past the plate's edge an O piece tips over
// and falls, as it does awake, while one resting on the plate stays and sleeps.
TEST_F(PhysicsFixture, SleepingHoldsUpNoPieceThatTipsOverTheEdge) {
  const struct {
    double past_edge;  // centre of gravity beyond the plate's edge, px
    bool falls;
  } cases[] = {{-2.0, false}, {0.03, true}, {0.3, true}, {2.0, true}};
  for (const auto& c : cases) {
    engine.reset();
    const PlacedBlock& p = engine.drop_piece('O', BASEPLATE_WIDTH / 2.0 + c.past_edge, 0);
    test::run_frames(engine, 600);
    EXPECT_EQ(p.position().y > 766.0, c.falls) << c.past_edge << " px past the edge";
    if (!c.falls) {
      EXPECT_TRUE(p.is_resting()) << c.past_edge << " px past the edge";
    }
  }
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
  // Below the limit within 650 ms of the world's clock: too young to count. The
  // wall clock does not matter (a paused or replayed game steps it not at all).
  int frames = 0;
  for (; engine.placed_blocks().back()->position().y <= 766.0; ++frames) engine.step(1.0 / 60.0);
  ASSERT_LT(frames, 38);
  clock::advance_ms(5'000);
  for (; engine.time_ms() < 650; ++frames) {
    EXPECT_TRUE(engine.check_fallen_blocks().empty()) << "frame " << frames;
    engine.step(1.0 / 60.0);
  }
  EXPECT_EQ(frames, 39);  // 650 ms at 60 frames per second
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
