#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/clock.h"
#include "render/image_ops.h"
#include "render/renderer.h"
#include "support/scenes.h"
#include "support/sdl_window.h"

using namespace wt;

namespace {

OpponentSnapshot tower_of(int pieces, double x = 0.0) {
  OpponentSnapshot s;
  s.cubes.emplace();
  for (int i = 0; i < pieces; ++i) s.cubes->push_back({x, 690.0 - 72.0 * i, 0.0, 'O', 0, 1.0, 1.0, {}});  // O pieces resting on each other
  return s;
}

bool near(Color a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

class SceneTest : public ::testing::Test {
 protected:
  test::TestWindow win{1280, 860};
  double ui_scale = 1.0;
  std::unique_ptr<TowerRenderer> scene;
  void SetUp() override {
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    scene = std::make_unique<TowerRenderer>(win.canvas(), [this] { return ui_scale; }, 7);
  }
};

}  // namespace

TEST_F(SceneTest, WorldToScreenAtDesignSizeAndScaled) {
  EXPECT_EQ(scene->world_to_screen(640, 740).x, 640);
  EXPECT_EQ(scene->world_to_screen(640, 740).y, 740);
  EXPECT_EQ(scene->world_to_screen(640, 740, -240).x, 400);
  EXPECT_EQ(scene->world_to_screen(0, 0).x, 0);
  EXPECT_EQ(scene->world_to_screen(0, 0).y, 0);
  ui_scale = 2.0;  // on the 1280 x 860 window: the plate centre stays at x 640, 240 px above the bottom
  EXPECT_EQ(scene->world_to_screen(640, 740).x, 640);
  EXPECT_EQ(scene->world_to_screen(640, 740).y, 620);
  EXPECT_EQ(scene->world_to_screen(650, 730).x, 660);
  scene->camera_y = 10.0;
  EXPECT_EQ(scene->world_to_screen(640, 740).y, 640);
  const SDL_Point far = scene->world_to_screen(std::numeric_limits<double>::quiet_NaN(), 1e300);
  EXPECT_LT(far.x, -10000);
  EXPECT_GT(far.y, 10000);
}

TEST_F(SceneTest, CameraEasesUpAndSinksBack) {
  scene->update_camera(400.0);
  EXPECT_EQ(scene->target_camera_y, 0.0);
  EXPECT_EQ(scene->camera_y, 0.0);
  scene->update_camera(300.0);
  EXPECT_DOUBLE_EQ(scene->target_camera_y, 90.0);
  EXPECT_DOUBLE_EQ(scene->camera_y, 7.2);
  for (int i = 0; i < 400; ++i) scene->update_camera(300.0);
  EXPECT_NEAR(scene->camera_y, 90.0, 1e-6);
  // Settled: the tower's top is drawn 470 px above the window's bottom edge.
  EXPECT_NEAR(scene->world_to_screen(640, 300).y, 860 - 470, 1);
  scene->update_camera(500.0);  // the tower lost height
  EXPECT_NEAR(scene->camera_y, 90.0 - 90.0 * 0.08, 1e-6);
  scene->update_camera(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isfinite(scene->camera_y));
}

TEST_F(SceneTest, TargetLineDashesAndHeight) {
  const auto dashes = TowerRenderer::target_line_dashes(475, 805, 1.0);
  ASSERT_EQ(dashes.size(), 14u);
  EXPECT_EQ(dashes.front(), std::make_pair(475, 489));
  EXPECT_EQ(dashes[1].first, 499);
  EXPECT_EQ(dashes.back(), std::make_pair(787, 801));
  EXPECT_EQ(TowerRenderer::target_line_dashes(475, 805, 2.0).size(), 7u);
  // A goal of 15 blocks lies at world y 186, drawn at window y 186.
  EXPECT_EQ(scene->world_to_screen(640, 726 - 15 * 36).y, 186);
}

TEST_F(SceneTest, OpponentSmoothingGrowsShrinksAndSkipsBadEntries) {
  OpponentSnapshot s = tower_of(10);
  scene->draw_opponent_blocks(&s, 240);
  ASSERT_EQ(scene->opp_blocks_interp.size(), 10u);
  EXPECT_DOUBLE_EQ(scene->opp_blocks_interp[3].x, 640.0);  // first sight: at the target

  (*s.cubes)[3].x = 20.0;
  s.cubes->pop_back();
  scene->draw_opponent_blocks(&s, 240);
  EXPECT_EQ(scene->opp_blocks_interp.size(), 9u);
  EXPECT_EQ(scene->opp_blocks_interp.count(9), 0u);
  EXPECT_DOUBLE_EQ(scene->opp_blocks_interp[3].x, 650.0);  // half the way

  scene->draw_opponent_blocks(nullptr, 240);
  OpponentSnapshot without_cubes;
  scene->draw_opponent_blocks(&without_cubes, 240);
  EXPECT_EQ(scene->opp_blocks_interp.size(), 9u);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  OpponentSnapshot bad = tower_of(6);
  (*bad.cubes)[0].shape_name = 'Q';  // not a piece
  (*bad.cubes)[1].shape_name = 0;    // unreadable entry kept in place
  (*bad.cubes)[2].x = nan;
  (*bad.cubes)[3].angle = inf;
  (*bad.cubes)[4].y = 1e300;
  scene->opp_blocks_interp.clear();
  scene->draw_opponent_blocks(&bad, 240);
  EXPECT_EQ(scene->opp_blocks_interp.size(), 1u);
  EXPECT_EQ(scene->opp_blocks_interp.count(5), 1u);

  OpponentSnapshot huge = tower_of(100000);
  scene->draw_opponent_blocks(&huge, 240);
  EXPECT_EQ(scene->opp_blocks_interp.size(), MAX_OPPONENT_PIECES);

  OpponentSnapshot empty;
  empty.cubes.emplace();
  scene->draw_opponent_blocks(&empty, 240);
  EXPECT_TRUE(scene->opp_blocks_interp.empty());
}

TEST_F(SceneTest, OpponentPieceWithItsOwnCubeCentresIsDrawnFromThem) {
  OpponentSnapshot s;
  s.cubes.emplace();
  // Two cubes four blocks apart; the catalogue's T would have one on its origin.
  s.cubes->push_back({0.0, 600.0, 0.0, 'T', 0, 1.0, 1.0, {{-72.0, 0.0}, {72.0, 0.0}}});
  scene->draw_background();
  scene->draw_opponent_blocks(&s, 0);
  Canvas& c = win.canvas();
  EXPECT_TRUE(near(c.read_pixel(640 - 72, 600), pastel_color('T'), 24));
  EXPECT_TRUE(near(c.read_pixel(640 + 72, 600), pastel_color('T'), 24));
  EXPECT_FALSE(near(c.read_pixel(640, 600), pastel_color('T'), 24));

  // A centre that is not a finite number costs the piece, as any other bad value.
  (*s.cubes)[0].cube_centers[1].y = std::numeric_limits<double>::quiet_NaN();
  scene->opp_blocks_interp.clear();
  scene->draw_opponent_blocks(&s, 0);
  EXPECT_TRUE(scene->opp_blocks_interp.empty());
}

// Draws a solo scene at the design size with a small tower, a target line, a
// ghost piece and, on the right, an opponent tower; saves the frame as PNG.
TEST_F(SceneTest, HeadlessPictureOfTheScene) {
  clock::set_ticks_ms(0);
  TowerPhysicsEngine engine;
  engine.drop_piece('T', 0.0, 0);
  test::run_frames(engine, 120);
  engine.drop_piece('I', 0.0, 0);
  test::run_frames(engine, 120);
  ASSERT_EQ(engine.placed_blocks().size(), 2u);
  OpponentSnapshot opponent = tower_of(3, 10.0);
  (*opponent.cubes)[2].angle = 0.3;

  scene->update_camera(engine.get_top_y());
  scene->draw_background();
  scene->draw_baseplate(&engine, -240, "DU: ANNA", ACCENT_COLOR);
  scene->draw_baseplate(nullptr, 240, "GEGNER: BERND", ACCENT_PINK);
  scene->draw_blocks(engine, -240);
  scene->draw_opponent_blocks(&opponent, 240);
  scene->draw_target_line(engine, 8, -240);
  scene->draw_target_line(engine, 8, 240);
  scene->draw_ghost_piece('L', 40, 1, engine.get_top_y(), -240);
  Canvas& c = win.canvas();
  const std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(c.save_png((dir / "tower_scene.png").string()));

  EXPECT_EQ(c.read_pixel(1, 1), Color(BG_COLOR));
  EXPECT_EQ(c.read_pixel(35, 35), Color(225, 235, 248));  // a grid dot
  // Both plates: face, badge-coloured border on the top row.
  for (const int centre : {400, 880}) {
    EXPECT_EQ(c.read_pixel(centre - 120, 735), Color(BASEPLATE_COLOR)) << centre;
  }
  EXPECT_EQ(c.read_pixel(400, 726), Color(ACCENT_COLOR));
  EXPECT_EQ(c.read_pixel(880, 726), Color(ACCENT_PINK));
  // The player's pieces where the physics holds them.
  for (const PlacedBlockPtr& b : engine.placed_blocks()) {
    const Vec2 p = b->position();
    const double a = b->angle();
    const Vec2 l = b->cube_centers[0];
    const SDL_Point s = scene->world_to_screen(p.x + l.x * std::cos(a) - l.y * std::sin(a),
                                               p.y + l.x * std::sin(a) + l.y * std::cos(a), -240);
    EXPECT_TRUE(near(c.read_pixel(s.x, s.y), pastel_color(b->shape_name), 24)) << b->shape_name;
  }
  // The opponent's lowest O piece: cubes left and right of x 640 + 10 + 240.
  EXPECT_TRUE(near(c.read_pixel(890 - 18, 690 - 18), pastel_color('O'), 24));
  EXPECT_TRUE(near(c.read_pixel(890 + 18, 690 + 18), pastel_color('O'), 24));
  // The goal of 8 blocks at window y 726 - 288 = 438: dashes from x 235, the badge on x 400.
  EXPECT_EQ(c.read_pixel(236, 438), Color(ACCENT_PINK));
  EXPECT_EQ(c.read_pixel(252, 438), Color(BG_COLOR));  // between two dashes
  EXPECT_EQ(c.read_pixel(400 + 100, 438), Color(PANEL_BG));
  clock::set_ticks_ms(std::nullopt);
}
