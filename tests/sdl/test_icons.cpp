/*
 * Exercises the icon loader along its whole path: a name is resolved to an SVG file, the file is
 * decoded in the requested size and colour, and the surface is kept in a cache. Where no usable
 * file is found, a drawn fallback takes over. The fixture writes one good and one broken SVG into
 * a temporary folder and points the loader at it before each test. Results are judged by single
 * pixels or by comparing whole surfaces.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "render/icons.h"
#include "render/image_ops.h"
#include "support/sdl_window.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

// A square filled with the stroke colour: easy to tell from every drawn stand-in.
// (Its own size is not written width="24", which the loader rewrites.)
constexpr const char* FULL_SQUARE_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<rect x="0" y="0" width="24.0" height="24.0" fill="currentColor"/></svg>)";

// Sizes are compared first, so the loops never read outside the smaller surface.
bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y) {
    for (int x = 0; x < a->w; ++x) {
      if (!(get_pixel(a, x, y) == get_pixel(b, x, y))) return false;
    }
  }
  return true;
}

class IconTest : public ::testing::Test {
 protected:
  test::TestWindow win{120, 80};
  test::TempDir icons;
  void SetUp() override {
    ASSERT_TRUE(win.ok()) << SDL_GetError();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader can read it.
    std::ofstream(icons.file("settings.svg")) << FULL_SQUARE_SVG;
    std::ofstream(icons.file("broken.svg")) << "<svg width=\"24\" height=\"24\"><unclosed";
    LucideIcons::set_icons_dir(icons.path());
  }
};

}  // namespace

TEST_F(IconTest, AliasFileIsDecodedRecolouredAndSized) {
  EXPECT_EQ(LucideIcons::svg_file_for("gear"), icons.file("settings.svg"));
  EXPECT_EQ(LucideIcons::svg_file_for("Settings"), "");  // no file, no alias: letter case counts
  SDL_Surface* gear = LucideIcons::get("gear", 30, Rgb{200, 10, 20});
  ASSERT_EQ(gear->w, 30);
  // The source square fills its view box, so opaque colour in both opposite corners shows that 24
  // was scaled to the full 30 pixels.
  EXPECT_EQ(get_pixel(gear, 0, 0), Color(200, 10, 20, 255));
  EXPECT_EQ(get_pixel(gear, 29, 29), Color(200, 10, 20, 255));
  EXPECT_TRUE(LucideIcons::cached("gear", 30, Rgb{200, 10, 20}));
  EXPECT_EQ(LucideIcons::get("gear", 30, Rgb{200, 10, 20}), gear);  // served from the cache
}

TEST_F(IconTest, FallbacksForMissingUnknownAndBrokenFiles) {
  // "Settings" finds no file and draws the lower-case name's stand-in.
  SurfacePtr gear = LucideIcons::draw_fallback("settings", 32);
  EXPECT_TRUE(same_pixels(LucideIcons::get("Settings", 32), gear.get()));
  EXPECT_EQ(get_pixel(gear.get(), 0, 0).a, 0);
  // An unknown name: a rounded square outline with a dot in the middle.
  SDL_Surface* unknown = LucideIcons::get("no-such-icon", 40);
  // The temporary surface lives until the end of the full expression, so the raw pointer stays
  // valid during the comparison.
  EXPECT_TRUE(same_pixels(unknown, LucideIcons::draw_fallback("zzz", 40).get()));
  EXPECT_EQ(get_pixel(unknown, 20, 20), Color(45, 55, 75, 255));
  EXPECT_EQ(get_pixel(unknown, 9, 20), Color(45, 55, 75, 255));  // left side of the square
  // Transparent between the outline at x = 9 and the dot at x = 20, so the square is not filled.
  EXPECT_EQ(get_pixel(unknown, 14, 20).a, 0);
  // A file the decoder rejects, and names that would leave the folder.
  EXPECT_TRUE(same_pixels(LucideIcons::get("broken", 24), LucideIcons::draw_fallback("broken", 24).get()));
  EXPECT_EQ(LucideIcons::svg_file_for("../settings"), "");
  EXPECT_EQ(LucideIcons::svg_file_for(""), "");
}

TEST_F(IconTest, EveryGameIconHasItsOwnDrawing) {
  const char* names[] = {"castle",  "check",     "copy",      "eye",          "eye-off", "flag",
                         "heart",   "lock",      "log-out",   "maximize-2",   "minus",   "monitor",
                         "music",   "pencil",    "plus",      "server",       "settings", "share-2",
                         "skip-back", "skip-forward", "swords", "timer",      "trash-2", "trophy",
                         "user",    "users",     "volume-2",  "volume-x",  "x",            "zap",     "gamepad-2"};
  SurfacePtr unknown = LucideIcons::draw_fallback("zzz", 24);
  for (const char* name : names) {
    SurfacePtr s = LucideIcons::draw_fallback(name, 24);
    ASSERT_TRUE(s) << name;
    // Compared with the unknown-name drawing only, not with each other: names may share a drawing,
    // as "rewind" and "skip-back" do below.
    EXPECT_FALSE(same_pixels(s.get(), unknown.get())) << name;
    int inked = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) inked += get_pixel(s.get(), x, y).a > 0;
    }
    EXPECT_GT(inked, 20) << name;
  }
  EXPECT_TRUE(same_pixels(LucideIcons::draw_fallback("rewind", 24).get(),
                          LucideIcons::draw_fallback("skip-back", 24).get()));
}

TEST_F(IconTest, CacheKeysStrokeWidthAndCentredDrawing) {
  EXPECT_EQ(LucideIcons::color_text(Rgb{45, 55, 75}), "#2d374b");
  const std::size_t before = LucideIcons::cache_size();
  (void)LucideIcons::get("flag", 18, Rgb{45, 55, 75});
  (void)LucideIcons::get("flag", 18, Rgb{45, 55, 76});
  (void)LucideIcons::get("flag", 18, Rgb{45, 55, 75});
  // Three requests but two distinct colours: the third repeats the first and adds no entry.
  // Counting from `before` leaves out icons cached earlier.
  EXPECT_EQ(LucideIcons::cache_size(), before + 2);
  EXPECT_EQ(LucideIcons::stroke_width(24), 2);
  EXPECT_EQ(LucideIcons::stroke_width(40), 3);
  EXPECT_EQ(LucideIcons::stroke_width(12), 2);

  Canvas& c = win.canvas();
  c.clear(Color(255, 255, 255));
  // The shorter side sets the size, and the spare 10 pixels of width are split 5 and 5: the icon
  // covers x 15 to 34 and y 10 to 29, with white just outside at 14 and 35.
  LucideIcons::draw(c, "gear", {10, 10, 30, 20}, Rgb{0, 0, 0});  // a 20 x 20 square icon
  EXPECT_EQ(c.read_pixel(15, 10), Color(0, 0, 0));
  EXPECT_EQ(c.read_pixel(34, 29), Color(0, 0, 0));
  EXPECT_EQ(c.read_pixel(14, 15), Color(255, 255, 255));
  EXPECT_EQ(c.read_pixel(35, 15), Color(255, 255, 255));
}
