/*
 * Checks the cube renderer from pure functions up to drawn pixels. Angle keys, tinting and turning
 * are tested on plain surfaces without a window, with exact expected colours or a reference
 * formula. The fixture tests then build a renderer on the window's canvas and look at its texture
 * cache, its size limits, its fallback sprite and what it paints. Drawn results are judged by
 * reading the canvas back, so each of those tests clears it to a known background before drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "render/cube_renderer.h"
#include "render/image_ops.h"
#include "support/sdl_window.h"

using namespace wt;

namespace {

// The variable overrides the root folder. Without it the path is relative to the working
// directory, so the test must then be started from the source root.
std::string source_sprite() {
  const char* src = std::getenv("WT_TEST_SOURCE_DIR");
  return std::string(src != nullptr ? src : ".") + "/assets/standard_cube.png";
}

// Columns and rows of the canvas that differ from the background colour.
SDL_Rect footprint(Canvas& c, Color background) {
  // The box starts inverted, so a canvas with nothing drawn gives a negative width: on 200
  // columns, -1 - 200 + 1 = -200. Callers test for that instead of for zero.
  SurfacePtr s = c.read_surface();
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      const Color p = get_pixel(s.get(), x, y);
      // Alpha is left out of the comparison, so a drawn pixel with exactly the background's RGB
      // does not count.
      if (p.r == background.r && p.g == background.g && p.b == background.b) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

using CubeTest = test::WindowTest<200, 120>;

}  // namespace

// The modulo comes before the rounding and the key is not wrapped again, so 359.96 gives 3600 and
// not 0. Negative angles land in the positive range (-90 becomes 270, key 2700), and 720.25 leaves
// 0.25, whose 2.5 tenths round up to 3. NaN and huge values are expected to give key 0.
TEST(CubeRotationKeys, FlooredModuloThenTenths) {
  const std::pair<double, int> cases[] = {{-90.0, 2700}, {-10.0, 3500}, {0.04, 0},    {0.1, 1},
                                          {359.96, 3600}, {359.99, 3600}, {720.25, 3}, {1e300, 0}};
  for (const auto& [angle, key] : cases) EXPECT_EQ(rotation_key_tenths(angle), key) << angle;
  EXPECT_EQ(rotation_key_tenths(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(CubeTint, BrightenMultiplyAndHighlightOnKnownPixels) {
  SurfacePtr base = make_rgba_surface(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) set_pixel(base.get(), x, y, Color(100, 200, 250, 128));
  }
  // An opaque black pixel where the two highlight lines cross makes a double blend visible: a
  // second pass would lift red from 131 to about 182.
  set_pixel(base.get(), 2, 2, Color(0, 0, 0, 255));
  SurfacePtr tinted = create_tinted_cube(base.get(), Rgb{255, 160, 180}, 8);
  // 100+45 = 145 x 255/255; min(255, 245) x 160/255 = 153; min(255, 295) x 180/255 = 180.
  EXPECT_EQ(get_pixel(tinted.get(), 6, 6), Color(145, 153, 180, 128));
  // (2, 2) lies on both highlight lines but is blended once: white at alpha 105
  // over (45, 28, 31) opaque.
  EXPECT_EQ(get_pixel(tinted.get(), 2, 2), Color(131, 121, 123, 255));
  // On the top edge over a half-transparent pixel the alpha grows: 105 + 128 x 150/255.
  EXPECT_EQ(get_pixel(tinted.get(), 5, 2), Color(190, 195, 211, 180));
  // The top and left highlight lines mirror each other across the diagonal.
  EXPECT_EQ(get_pixel(tinted.get(), 6, 2), get_pixel(tinted.get(), 2, 6));
  EXPECT_EQ(get_pixel(tinted.get(), 5, 1), Color(145, 153, 180, 128));  // outside the inset
  EXPECT_EQ(get_pixel(base.get(), 2, 2), Color(0, 0, 0, 255));  // the base stays unchanged
}

// The turn as a plain nearest-pixel formula, written independently of the
// renderer: each destination pixel centre mapped back into the source.
SurfacePtr reference_turn(SDL_Surface* in, double degrees) {
  const double rad = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  // The small subtraction keeps floating-point residue in the sine and cosine from pushing a side
  // that is exactly whole up by one pixel.
  const int w = static_cast<int>(std::ceil(std::fabs(in->w * c) + std::fabs(in->h * s) - 1e-6));
  const int h = static_cast<int>(std::ceil(std::fabs(in->w * s) + std::fabs(in->h * c) - 1e-6));
  SurfacePtr out = make_rgba_surface(std::max(1, w), std::max(1, h));
  for (int y = 0; y < out->h; ++y) {
    for (int x = 0; x < out->w; ++x) {
      const double dx = x + 0.5 - out->w / 2.0, dy = y + 0.5 - out->h / 2.0;
      // This is the inverse turn: at 90 degrees sx follows -dy and sy follows dx, so the source's
      // bottom edge ends up on the right, a counterclockwise turn on screen. Flooring before the
      // cast matters because a cast alone would turn -0.5 into column 0 and pass the bounds test.
      const double sx = std::floor(dx * c - dy * s + in->w / 2.0), sy = std::floor(dx * s + dy * c + in->h / 2.0);
      if (sx >= 0 && sy >= 0 && sx < in->w && sy < in->h) {
        set_pixel(out.get(), x, y, get_pixel(in, static_cast<int>(sx), static_cast<int>(sy)));
      }
    }
  }
  return out;
}

// Every pixel of the turned cube, at every tenth of a degree the cache can ask
// for, against the plain formula: a cheaper turn must not change the picture.
TEST(CubeRotation, EveryTenthMatchesTheNearestPixelFormula) {
  // One even and one odd side, so the centre of rotation falls once between pixels and once on a
  // pixel's centre.
  for (const int size : {36, 23}) {
    SurfacePtr cube = make_rgba_surface(size, size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Red encodes the column and green the row, and 35 x 7 = 245 still fits a byte, so no two
        // source pixels look alike and a sample off by one pixel is counted.
        set_pixel(cube.get(), x, y, Color(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 7),
                                          static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(255 - x - y)));
      }
    }
    int mismatched = 0;
    // Starts at 2 because keys 0 and 1 use the upright image, and includes 3600 because angles
    // just below 360 round up to it.
    for (int tenths = 2; tenths <= 3600; ++tenths) {
      SurfacePtr turned = rotate_surface(cube.get(), tenths / 10.0);
      SurfacePtr expected = reference_turn(cube.get(), tenths / 10.0);
      ASSERT_TRUE(turned);
      ASSERT_EQ(turned->w, expected->w) << tenths;
      ASSERT_EQ(turned->h, expected->h) << tenths;
      for (int y = 0; y < expected->h; ++y) {
        for (int x = 0; x < expected->w; ++x) {
          if (get_pixel(turned.get(), x, y) != get_pixel(expected.get(), x, y)) ++mismatched;
        }
      }
    }
    EXPECT_EQ(mismatched, 0) << "size " << size;
  }
  // Another pixel format is converted first and turns the same way.
  SurfacePtr abgr(SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_ABGR8888));
  SDL_FillRect(abgr.get(), nullptr, SDL_MapRGBA(abgr->format, 10, 20, 30, 200));
  SurfacePtr turned = rotate_surface(abgr.get(), 30.0);
  ASSERT_TRUE(turned);
  EXPECT_EQ(get_pixel(turned.get(), turned->w / 2, turned->h / 2), Color(10, 20, 30, 200));
  EXPECT_EQ(get_pixel(turned.get(), 0, 0), Color(0, 0, 0, 0));
  // A missing surface or a non-finite angle yields an empty pointer, not a blank surface.
  EXPECT_FALSE(rotate_surface(nullptr, 30.0));
  EXPECT_FALSE(rotate_surface(abgr.get(), std::numeric_limits<double>::infinity()));
}

// Angles that share a key share a texture: 360.04 reduces to 0.04 and key 0. 0.1 has key 1 but
// still returns the upright texture, and 0.2 is the first to get a turned one.
TEST_F(CubeTest, RotationCacheKeysAndTheFullCacheRule) {
  CubeRenderer cubes(win.canvas(), 36, 22, {});
  SDL_Texture* upright = cubes.get_cube_surface('T', 0.0);
  EXPECT_EQ(cubes.get_cube_surface('T', 0.1), upright);
  EXPECT_EQ(cubes.get_cube_surface('T', 360.04), upright);
  SDL_Texture* turned = cubes.get_cube_surface('T', 0.2);
  EXPECT_NE(turned, upright);
  int w = 0, h = 0;
  SDL_QueryTexture(cubes.get_cube_surface('T', 45.0), nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 51);  // 36 x sqrt(2), rounded up
  EXPECT_TRUE(cubes.rotation_cached('T', -90.0) == false);
  (void)cubes.get_cube_surface('T', -90.0);
  EXPECT_TRUE(cubes.rotation_cached('T', 270.0));
  // An unknown letter draws the untinted cube and is cached like any other.
  EXPECT_NE(cubes.get_cube_surface('?', 0.0), nullptr);

  CubeRenderer fill(win.canvas(), 16, 12, {});
  // Keys 0 to 2000 are each stored, including key 1 with its upright image. The cache may grow
  // past 2000 entries by one; the next new key, 3000, then empties it and is left as the sole
  // entry.
  for (int i = 0; i < 2001; ++i) (void)fill.get_cube_surface('I', i / 10.0);
  EXPECT_EQ(fill.rotation_cache_size(), 2001u);
  (void)fill.get_cube_surface('I', 300.0);
  EXPECT_EQ(fill.rotation_cache_size(), 1u);
}

TEST_F(CubeTest, BlockSizesAndRebuilds) {
  CubeRenderer cubes(win.canvas(), 36, 22, {});
  (void)cubes.get_cube_surface('O', 12.0);
  cubes.set_block_size(36, 22);
  EXPECT_EQ(cubes.rotation_cache_size(), 1u);  // same sizes keep every cache
  // Sizes below the minimum are raised to 16 and 12, and a real change of size drops the turned
  // images made for the old one.
  cubes.set_block_size(10, 8);
  EXPECT_EQ(cubes.block_size(), 16);
  EXPECT_EQ(cubes.preview_size(), 12);
  EXPECT_EQ(cubes.rotation_cache_size(), 0u);
  // A fractional size is cut down, not rounded. Given alone, it leaves the preview at 12.
  cubes.set_block_size(40.9);
  EXPECT_EQ(cubes.block_size(), 40);
  EXPECT_EQ(cubes.preview_size(), 12);
}

TEST_F(CubeTest, FallbackCubeIsAPastelRoundedSquare) {
  CubeRenderer cubes(win.canvas(), 36, 22, {"/no/such/standard_cube.png"});
  EXPECT_FALSE(cubes.sprite_loaded());
  SDL_Surface* i = cubes.tinted_surface('I');
  ASSERT_NE(i, nullptr);
  // Brightening lifts 225, 235 and 248 past 255, where they clamp, so the multiply returns the
  // letter's tint unchanged.
  EXPECT_EQ(get_pixel(i, 18, 18), Color(135, 225, 245, 255));  // (225,235,248) brightened and tinted
  EXPECT_EQ(get_pixel(i, 0, 0).a, 0);                            // rounded corner
  // Paths are tried in order, and a missing first file does not stop the second from loading.
  CubeRenderer real(win.canvas(), 36, 22, {"/no/such/file.png", source_sprite()});
  EXPECT_TRUE(real.sprite_loaded());
}

TEST_F(CubeTest, SquashBandMinimumSideAndAlpha) {
  CubeRenderer cubes(win.canvas(), 36, 22, {});
  Canvas& c = win.canvas();
  const Color bg(0, 0, 0);
  struct Case {
    double sx, sy;
    int w, h;
  };
  // Scales close to 1 are ignored: 36 x 0.985 is 35.46, yet the side stays 36. 1.03 is outside
  // that band and gives 37, while 0.2 would give 7 and is held at the minimum of 8.
  for (const Case& k : {Case{1.015, 0.985, 36, 36}, Case{1.03, 1.0, 37, 36}, Case{0.2, 1.0, 8, 36}}) {
    c.clear(bg);
    cubes.draw_cube(c, 'L', {100, 60}, 0.0, 255, k.sx, k.sy);
    const SDL_Rect f = footprint(c, bg);
    EXPECT_EQ(f.w, k.w) << k.sx;
    EXPECT_EQ(f.h, k.h) << k.sy;
  }
  c.clear(bg);
  cubes.draw_cube(c, 'L', {100, 60}, 0.0, 140);
  const Color faded = c.read_pixel(100, 60);
  EXPECT_NEAR(faded.r, 255 * 140 / 255, 3);  // L is (255, 190, 140) at the centre
  // The texture is shared through the cache, so a leftover alpha of 140 would fade later users of
  // it.
  Uint8 mod = 0;
  SDL_GetTextureAlphaMod(cubes.get_cube_surface('L', 0.0), &mod);
  EXPECT_EQ(mod, 255);  // the cached image stays opaque
}

TEST_F(CubeTest, PiecePreviewPlacesCubesAtPreviewSteps) {
  CubeRenderer cubes(win.canvas(), 36, 22, {});
  Canvas& c = win.canvas();
  c.clear(Color(0, 0, 0));
  cubes.draw_piece_preview(c, 'I', 100, 60);
  // Centres at -33, -11, 11, 33: the row spans 100 - 44 .. 100 + 43.
  EXPECT_EQ(footprint(c, Color(0, 0, 0)).x, 56);
  EXPECT_EQ(footprint(c, Color(0, 0, 0)).w, 88);
  c.clear(Color(0, 0, 0));
  // Unlike a single cube with an unknown letter, a preview of an unknown piece has no cubes to
  // place.
  cubes.draw_piece_preview(c, 'Q', 100, 60);
  EXPECT_LT(footprint(c, Color(0, 0, 0)).w, 1);  // nothing drawn
}

TEST_F(CubeTest, OneCallPathDrawsTheSameCubes) {
  CubeRenderer cubes(win.canvas(), 36, 22, {});
  Canvas& c = win.canvas();
  // The list mixes upright, turned, squashed, stretched, faded and unknown-letter cubes, so the
  // batched path has to handle them together in one call.
  const CubeDraw list[] = {{'I', {30, 30}, 0.0, 255, 1.0, 1.0},  {'O', {80, 30}, 30.0, 255, 1.0, 1.0},
                           {'Z', {140, 30}, 0.0, 255, 1.1, 0.9}, {'T', {30, 85}, -12.0, 140, 1.0, 1.0},
                           {'?', {90, 85}, 0.0, 255, 1.0, 1.0},  {'S', {150, 85}, 200.0, 255, 0.9, 1.12}};
  const Color bg(0, 0, 0);
  cubes.set_batching(false);
  c.clear(bg);
  cubes.draw_cubes(c, list);
  // Both passes use the same canvas, so the box and the centre colours of the first must be read
  // before the second clears it.
  const SDL_Rect each = footprint(c, bg);
  std::vector<Color> centres;
  for (const CubeDraw& d : list) centres.push_back(c.read_pixel(d.center.x, d.center.y));
  cubes.set_batching(true);
  c.clear(bg);
  cubes.draw_cubes(c, list);
  const SDL_Rect batched = footprint(c, bg);
  EXPECT_NEAR(batched.x, each.x, 2);
  EXPECT_NEAR(batched.y, each.y, 2);
  EXPECT_NEAR(batched.w, each.w, 3);
  EXPECT_NEAR(batched.h, each.h, 3);
  // The box only reflects the outermost cubes. Sampling each centre also catches one that is
  // missing or wrongly tinted inside it.
  for (std::size_t i = 0; i < std::size(list); ++i) {
    const Color a = centres[i], b = c.read_pixel(list[i].center.x, list[i].center.y);
    EXPECT_NEAR(a.r, b.r, 12) << i;
    EXPECT_NEAR(a.g, b.g, 12) << i;
    EXPECT_NEAR(a.b, b.b, 12) << i;
  }
}
