/*
 * Steps single effect items by hand until their lifetime runs out, then fills, updates and draws a
 * manager on a 400 x 300 window. Expected values follow from the lifetimes and positions that the
 * tests set themselves. Drawing is judged by reading a pixel back, or just by getting through it
 * without harm.
 */
#include <gtest/gtest.h>

#include <set>

#include "render/particles.h"
#include "support/sdl_window.h"

using namespace wt;

namespace {

using EffectsTest = test::WindowTest<400, 300>;

}  // namespace

TEST_F(EffectsTest, LifetimesMotionAndFading) {
  Particle p;
  p.max_lifetime = p.lifetime = 40;
  p.vx = 1.0;
  p.color = Rgb{255, 0, 0};
  p.size = 6.0;
  p.x = 100.0;
  int updates = 0;
  while (p.update()) ++updates;
  EXPECT_EQ(updates, 39);  // removed by the 40th update

  // The copy keeps max_lifetime 40, the colour and the size; lifetime, position and rotation are
  // set afresh because p has already run out.
  Particle q = p;
  q.lifetime = 30;  // after 10 updates: alpha int(255 x 30 / 40) = 191
  q.x = q.y = 50;
  q.rotation = 0.0;
  Canvas& c = win.canvas();
  c.clear(Color(0, 0, 0));
  q.draw(c, Placement{});  // no transform: its own coordinates are window pixels
  EXPECT_NEAR(c.read_pixel(50, 50).r, 191, 1);  // blended over black

  FloatingText t;
  t.y = 500.0;
  while (t.update()) {
  }
  // 72 pixels up from 500; the tolerance absorbs the rounding of many small steps.
  EXPECT_NEAR(t.y, 428.0, 1e-9);
}

TEST_F(EffectsTest, ManagerSpawnsUpdatesAndBoundsItsLists) {
  EffectsManager fx(win.canvas(), 42);
  ASSERT_EQ(fx.clouds.size(), 6u);
  fx.spawn_jelly_droplets(100, 100, std::nullopt, 12);
  std::set<std::tuple<int, int, int>> colours;
  for (const JellyDroplet& d : fx.jelly_droplets) colours.insert({d.color.r, d.color.g, d.color.b});
  EXPECT_EQ(colours.size(), 1u);  // one colour per burst
  for (const JellyDroplet& d : fx.jelly_droplets) EXPECT_LT(d.vy, 0.0);  // an upward fan
  fx.spawn_confetti(100, 100, 25);
  fx.spawn_text("+35", 100, 100);
  fx.spawn_text("", 100, 100);  // an empty text is harmless
  // 80 rounds outlast everything spawned above, so all three lists must end up empty.
  for (int i = 0; i < 80; ++i) {
    fx.update();
    fx.draw_foreground(win.canvas(), 0, 0, 0, [](double x, double y) {
      return SDL_Point{static_cast<int>(x), static_cast<int>(y)};
    });
  }
  EXPECT_TRUE(fx.particles.empty());
  EXPECT_TRUE(fx.jelly_droplets.empty());
  EXPECT_TRUE(fx.floating_texts.empty());

  fx.spawn_confetti(0, 0, 1 << 30);
  EXPECT_EQ(fx.particles.size(), MAX_EFFECT_ITEMS);
  fx.spawn_confetti(std::numeric_limits<double>::quiet_NaN(), 0, 5);
  fx.update();
  fx.draw_foreground(win.canvas());  // non-finite positions draw nothing
}

TEST_F(EffectsTest, CloudsWrapAroundTheWindow) {
  EffectsManager fx(win.canvas(), 3);
  Cloud& cloud = fx.clouds.front();
  // Half a step short of the limit 150 pixels past the right edge, so one update crosses it at
  // whatever speed this cloud drew.
  cloud.x = 400 + 150 - cloud.speed / 2;
  fx.update();
  EXPECT_DOUBLE_EQ(cloud.x, -cloud.width - 50.0);
  EXPECT_GE(cloud.y, 30);
  EXPECT_LE(cloud.y, 450);
  SurfacePtr image = make_cloud_image(120, 50);
  ASSERT_TRUE(image);
  // The middle pixel of the 120 x 50 image: pitch counts bytes, so a quarter of it is the row
  // length in 32-bit pixels.
  EXPECT_EQ(static_cast<const Uint32*>(image->pixels)[25 * (image->pitch / 4) + 60] >> 24, 140u);
}
