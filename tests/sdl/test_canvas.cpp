#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/fonts.h"
#include "render/image_ops.h"
#include "support/sdl_window.h"

using namespace wt;

namespace {

Color pixel(SDL_Surface* s, int x, int y) { return get_pixel(s, x, y); }

using CanvasTest = test::WindowTest<200, 120>;

}  // namespace

TEST_F(CanvasTest, ImageShapesWriteColourAndAlphaExactly) {
  ImageCanvas img(40, 40);
  ASSERT_TRUE(img.valid());
  img.fill_rect({0, 0, 40, 40}, Color(10, 20, 30, 200));
  img.fill_rounded_rect({0, 0, 40, 40}, 10, Color(255, 255, 255, 140));  // replaces, no blending
  img.fill_circle(30, 30, 4, Color(1, 2, 3, 77));
  SDL_Surface* s = img.surface();
  EXPECT_EQ(pixel(s, 0, 0), Color(10, 20, 30, 200));  // outside the rounded corner
  EXPECT_EQ(pixel(s, 20, 20), Color(255, 255, 255, 140));
  EXPECT_EQ(pixel(s, 30, 30), Color(1, 2, 3, 77));
  EXPECT_EQ(pixel(s, 30, 36), Color(255, 255, 255, 140));  // beyond the disc's radius
}

TEST_F(CanvasTest, FilledRectanglesCoverExactlyTheirPixels) {
  ImageCanvas img(20, 20);
  img.fill_rounded_rect({5, 6, 7, 3}, 0, Color(9, 9, 9));
  img.fill_rect({0, 0, 2, 2}, Color(1, 1, 1));
  SDL_Surface* s = img.surface();
  int count = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) count += pixel(s, x, y) == Color(9, 9, 9);
  }
  EXPECT_EQ(count, 21);
  EXPECT_EQ(pixel(s, 5, 6), Color(9, 9, 9));
  EXPECT_EQ(pixel(s, 11, 8), Color(9, 9, 9));
  EXPECT_EQ(pixel(s, 1, 1), Color(1, 1, 1));
}

// A card is filled in parts (bands and corner fans); a translucent one must still
// blend every pixel exactly once, with the corners outside the arcs left alone.
TEST_F(CanvasTest, TranslucentRoundedCardBlendsEachPixelOnce) {
  Canvas& c = win.canvas();
  c.fill_rect({0, 0, 200, 120}, Color(255, 255, 255));
  const SDL_Rect card{13, 7, 151, 97};
  c.fill_rounded_rect(card, 17, Color(0, 0, 0, 128));
  // Half black over white once is 127 (the rasteriser's rounding may differ by
  // one between rectangles and triangles); twice would be about 64.
  EXPECT_NEAR(c.read_pixel(card.x + card.w / 2, card.y + card.h / 2).r, 127, 1);
  int once_count = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Color p = c.read_pixel(x, y);
      const bool once = std::abs(p.r - 127) <= 1 && p.r == p.g && p.g == p.b;
      ASSERT_TRUE(once || p == Color(255, 255, 255)) << x << "," << y << ": " << int(p.r);
      once_count += once;
    }
  }
  // The whole rectangle less the four corners outside a radius-17 arc (about 62 pixels each).
  const int corners = 4 * (17 * 17) - static_cast<int>(std::lround(3.14159265 * 17 * 17));
  EXPECT_NEAR(once_count, card.w * card.h - corners, 60);
  EXPECT_EQ(c.read_pixel(card.x, card.y), Color(255, 255, 255));
  EXPECT_EQ(c.read_pixel(card.x + card.w - 1, card.y + card.h - 1), Color(255, 255, 255));
}

TEST_F(CanvasTest, NonConvexPolygonLeavesItsNotchesEmpty) {
  // A four-pointed star of half size 20 around (20, 20).
  ImageCanvas img(40, 40);
  const float s = 20.0f;
  const PointF star[] = {{s, 0},          {1.3f * s, 0.7f * s}, {2 * s, s},  {1.3f * s, 1.3f * s},
                         {s, 2 * s},      {0.7f * s, 1.3f * s}, {0, s},      {0.7f * s, 0.7f * s}};
  img.fill_polygon(star, Color(200, 0, 0));
  SDL_Surface* surf = img.surface();
  EXPECT_EQ(pixel(surf, 20, 2).r, 200);   // top tip
  EXPECT_EQ(pixel(surf, 38, 20).r, 200);  // right tip
  EXPECT_EQ(pixel(surf, 20, 20).r, 200);  // centre
  EXPECT_EQ(pixel(surf, 5, 5).a, 0);      // notch between two tips
  EXPECT_EQ(pixel(surf, 34, 34).a, 0);
}

TEST_F(CanvasTest, OutlinesAndArcsStayOnTheirRing) {
  ImageCanvas img(60, 60);
  img.outline_rounded_rect({0, 0, 60, 60}, 6, 3, Color(0, 0, 255));
  img.arc({10, 10, 40, 40}, -M_PI / 3, M_PI / 3, 4, Color(0, 255, 0));  // right-hand side
  SDL_Surface* s = img.surface();
  EXPECT_EQ(pixel(s, 30, 1), Color(0, 0, 255));
  EXPECT_EQ(pixel(s, 30, 5).a, 0);
  EXPECT_EQ(pixel(s, 48, 30), Color(0, 255, 0));
  EXPECT_EQ(pixel(s, 11, 30).a, 0);  // the left side of the ellipse is not part of the arc
}

TEST_F(CanvasTest, BadNumbersDrawNothingAndNeverCrash) {
  ImageCanvas img(20, 20);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  img.line({nan, 0}, {10, 10}, 3, Color(255, 0, 0));
  img.line({0, 0}, {inf, 10}, 1, Color(255, 0, 0));
  img.fill_circle(10, 10, nan, Color(255, 0, 0));
  img.fill_circle(10, 10, 1e30f, Color(255, 0, 0));
  const PointF poly[] = {{0, 0}, {inf, 0}, {10, 10}};
  img.fill_polygon(poly, Color(255, 0, 0));
  img.fill_rounded_rect({INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX}, INT32_MAX, Color(255, 0, 0));
  img.outline_rounded_rect({-5, -5, 10, 10}, -3, 1 << 30, Color(0, 0, 0, 0));
  img.arc({0, 0, 10, 10}, nan, 1.0, 2, Color(255, 0, 0));
  SDL_Surface* s = img.surface();
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(pixel(s, x, y).r, 0) << x << "," << y;
  }
}

TEST_F(CanvasTest, TextDrawsAndEmptyTextIsANoOpOfWidthZero) {
  Canvas& c = win.canvas();
  const Font font = Font::open(UI_FONT_FAMILIES, 20, true);
  ASSERT_TRUE(font.valid());
  c.clear(Color(255, 255, 255));
  EXPECT_EQ(c.draw_text(font, "", Color(0, 0, 0), 10, 10).w, 0);
  EXPECT_EQ(c.text_cache_size(), 0u);
  EXPECT_EQ(Font().measure("abc").w, 0);
  EXPECT_EQ(c.draw_text(Font(), "abc", Color(0, 0, 0), 10, 10).w, 0);
  const TextSize size = c.draw_text(font, "Größe ÄÖÜ", Color(0, 0, 0), 10, 10);
  EXPECT_GT(size.w, 40);
  EXPECT_EQ(size.w, font.measure("Größe ÄÖÜ").w);
  int dark = 0;
  for (int x = 10; x < 10 + size.w; ++x) {
    for (int y = 10; y < 10 + size.h; ++y) dark += c.read_pixel(x, y).r < 100;
  }
  EXPECT_GT(dark, 30);
  // Invalid UTF-8 never stops a frame.
  (void)c.draw_text(font, std::string("\xff\xfe\x80", 3), Color(0, 0, 0), 10, 10);
  EXPECT_EQ(c.draw_text(font, "Größe ÄÖÜ", Color(0, 0, 0), 10, 10).w, size.w);
}

TEST_F(CanvasTest, TextCacheForgetsUnusedTexts) {
  Canvas& c = win.canvas();
  const Font font = Font::open(UI_FONT_FAMILIES, 12, false);
  (void)c.draw_text(font, "alt", Color(0, 0, 0), 0, 0);
  for (int i = 0; i < 400; ++i) {
    (void)c.draw_text(font, "neu", Color(0, 0, 0), 0, 0);
    c.end_frame();
  }
  EXPECT_EQ(c.text_cache_size(), 1u);
}

TEST(Fonts, DefaultFaceIsDejaVuAndUnknownFamiliesAreNotInstalled) {
  EXPECT_TRUE(find_font_file("DejaVu Sans", false).has_value());
  EXPECT_FALSE(find_font_file("No Such Family Wimzel", false).has_value());
  const Font bold = Font::open({"No Such Family Wimzel"}, 14, true);
  ASSERT_TRUE(bold.valid());
  EXPECT_NE(bold.file().find("DejaVuSans-Bold"), std::string::npos);
}

namespace {

// Pixels of a run drawn in black on white that show ink, and those of them in
// colour (far from grey).
std::pair<int, int> ink_in(Canvas& c, const TextRun& run) {
  int ink = 0;
  int coloured = 0;
  for (int py = run.y; py < run.y + run.h; ++py) {
    for (int px = run.x; px < run.x + run.w; ++px) {
      const Color p = c.read_pixel(px, py);
      ink += p.r < 200 || p.g < 200 || p.b < 200;
      coloured += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60;
    }
  }
  return {ink, coloured};
}

}  // namespace

// Characters the game's face lacks come from an installed face that has them,
// glyph by glyph, with the game's face around them; an emoji sequence stays in
// one face, and measuring agrees with drawing.
TEST_F(CanvasTest, CharactersTheFaceLacksComeFromAFallbackFace) {
  const Font font = Font::open(UI_FONT_FAMILIES, 20, false);
  ASSERT_TRUE(font.valid());
  for (const char32_t needed : {U'\U0001F3F0', U'\u0E44'}) {
    if (!find_fallback_face(needed)) {
      GTEST_SKIP() << "no installed face for U+" << std::hex << static_cast<std::uint32_t>(needed);
    }
  }
  struct Case {
    std::string text;
    std::vector<std::string> runs;  // the runs' texts, in order
    int fallback_run;
    bool in_colour;
  };
  const Case cases[] = {
      {"Burg \xf0\x9f\x8f\xb0 Turm", {"Burg ", "\xf0\x9f\x8f\xb0", " Turm"}, 1, true},
      {"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2", {"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2"}, 0, false},
      {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!", {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", "!"}, 0, true},  // thumbs up, skin tone
  };
  Canvas& c = win.canvas();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const TextLayout l = font.layout(k.text);
    ASSERT_EQ(l.runs.size(), k.runs.size());
    int x = 0;
    for (std::size_t i = 0; i < l.runs.size(); ++i) {
      EXPECT_EQ(l.runs[i].text, k.runs[i]);
      EXPECT_EQ(l.runs[i].fallback, static_cast<int>(i) == k.fallback_run);
      EXPECT_EQ(l.runs[i].x, x);
      EXPECT_LE(l.runs[i].y + l.runs[i].h, font.height());  // within the line, however large the face
      x += l.runs[i].w;
    }
    EXPECT_EQ(l.size.w, x);
    const TextRun& odd = l.runs[static_cast<std::size_t>(k.fallback_run)];
    EXPECT_GT(odd.w, 4);
    // Drawn in black on white: the fallback glyphs leave ink, in colour where
    // the face has colour.
    c.clear(Color(255, 255, 255));
    EXPECT_EQ(c.draw_text(font, k.text, Color(0, 0, 0), 0, 0).w, l.size.w);
    const auto [ink, coloured] = ink_in(c, odd);
    EXPECT_GT(ink, 10);
    if (k.in_colour) {
      EXPECT_GT(coloured, 10);
    }
  }
}

// Emoji of emoji presentation, or asked for by U+FE0F, come from the colour face
// even where the game's face or a black-and-white face opened earlier has them;
// a text presentation (U+FE0E, or the character's default) keeps them in black
// and white.
TEST_F(CanvasTest, EmojiComeInColourEvenWhereABlackAndWhiteFaceHasThem) {
  const Font font = Font::open({"DejaVu Sans"}, 20, false);
  ASSERT_TRUE(font.valid());
  // U+2B9A is in no colour face: asking for it opens a black-and-white symbol
  // face that also has the game pad (U+1F3AE) and the star (U+2B50).
  const auto symbols = find_fallback_face(U'\u2B9A');
  if (!find_fallback_face(U'\U0001F3AE', true) || !symbols || symbols->colour) {
    GTEST_SKIP() << "no colour emoji face, or no black-and-white symbol face";
  }
  struct Case {
    std::string text;
    std::size_t run;  // the run to look at
    bool in_colour;
  };
  const Case cases[] = {
      {"\xe2\xae\x9a \xf0\x9f\x8e\xae", 2, true},                  // U+2B9A, then the game pad
      {"\xf0\x9f\x8e\xae", 0, true},                               // the game pad alone
      {"\xe2\x9d\xa4\xef\xb8\x8f", 0, true},                       // heart + U+FE0F
      {"\xe2\x9d\xa4", 0, false},                                  // heart: text by default, the game's face
      {"\xe2\xae\x9a\xe2\xad\x90\xef\xb8\x8e", 0, false},          // U+2B9A, star + U+FE0E
  };
  Canvas& c = win.canvas();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const TextLayout l = font.layout(k.text);
    ASSERT_GT(l.runs.size(), k.run);
    const TextRun& run = l.runs[k.run];
    c.clear(Color(255, 255, 255));
    (void)c.draw_text(font, k.text, Color(0, 0, 0), 0, 0);
    const auto [ink, coloured] = ink_in(c, run);
    EXPECT_GT(ink, 10);
    if (k.in_colour) {
      EXPECT_GT(coloured, 10);
    } else {
      EXPECT_EQ(coloured, 0);
    }
  }
}
