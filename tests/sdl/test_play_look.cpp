// The player's look of the play field: colour-blind-safe pieces checked the way a
// colour-blind player sees them, and calmer motion.
//
// Colour-vision deficiencies are simulated with the matrices of Machado,
// Oliveira and Fernandes (2009) at full severity, applied to lin_channel RGB; colour
// differences are CIEDE2000 between the mean colours of the drawn cubes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

#include "core/clock.h"
#include "core/tetris_shapes.h"
#include "render/cube_renderer.h"
#include "render/image_ops.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "support/sdl_window.h"

using namespace wt;

namespace {

using CvdVec = std::array<double, 3>;
using CvdMatrix = std::array<CvdVec, 3>;

// A difference of 15 is plainly visible side by side; the palette keeps every
// pair of pieces that far apart.
constexpr double MIN_PIECE_DIFFERENCE = 15.0;

constexpr CvdMatrix CVD_NONE{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr CvdMatrix CVD_PROTAN{{{0.152286, 1.052583, -0.204868},
                             {0.114503, 0.786281, 0.099216},
                             {-0.003882, -0.048116, 1.051998}}};
constexpr CvdMatrix CVD_DEUTAN{{{0.367322, 0.860646, -0.227968},
                               {0.280085, 0.672501, 0.047413},
                               {-0.011820, 0.042940, 0.968881}}};
constexpr CvdMatrix CVD_TRITAN{{{1.255528, -0.076749, -0.178779},
                             {-0.078411, 0.930809, 0.147602},
                             {0.004733, 0.691367, 0.303900}}};
struct Vision {
  const char* name;
  CvdMatrix m;
};
constexpr std::array<Vision, 4> VISIONS{{{"normal", CVD_NONE},
                                         {"protanopia", CVD_PROTAN},
                                         {"deuteranopia", CVD_DEUTAN},
                                         {"tritanopia", CVD_TRITAN}}};

double lin_channel(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Mean lin_channel colour of the cube's opaque pixels.
CvdVec mean_colour(SDL_Surface* cube) {
  CvdVec sum{};
  int n = 0;
  for (int y = 0; y < cube->h; ++y) {
    for (int x = 0; x < cube->w; ++x) {
      const Color p = get_pixel(cube, x, y);
      if (p.a < 200) continue;
      sum[0] += lin_channel(p.r);
      sum[1] += lin_channel(p.g);
      sum[2] += lin_channel(p.b);
      ++n;
    }
  }
  for (double& v : sum) v /= std::max(1, n);
  return sum;
}

CvdVec simulate_vision(const CvdMatrix& m, const CvdVec& c) {
  CvdVec out{};
  for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2], 0.0, 1.0);
  return out;
}

// CIELAB (D65) of a lin_channel sRGB colour.
CvdVec to_cielab(const CvdVec& c) {
  const double x = (0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2]) / 0.95047;
  const double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
  const double z = (0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2]) / 1.08883;
  const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double deg_from_rad(double rad) { return rad * 180.0 / std::numbers::pi; }
double rad_from_deg(double deg) { return deg * std::numbers::pi / 180.0; }

// CIEDE2000 colour difference (Sharma, Wu and Dalal's formulation).
double ciede2000(const CvdVec& p, const CvdVec& q) {
  const double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]);
  const double cm7 = std::pow((c1 + c2) / 2, 7);
  const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p[1], a2 = (1 + g) * q[1];
  const double c1p = std::hypot(a1, p[2]), c2p = std::hypot(a2, q[2]);
  const auto hue = [](double b, double a) { return a == 0 && b == 0 ? 0.0 : std::fmod(deg_from_rad(std::atan2(b, a)) + 360, 360); };
  const double h1 = hue(p[2], a1), h2 = hue(q[2], a2);
  double dh = 0;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double d_l = q[0] - p[0], d_c = c2p - c1p;
  const double d_h = 2 * std::sqrt(c1p * c2p) * std::sin(rad_from_deg(dh / 2));
  const double lm = (p[0] + q[0]) / 2, cm = (c1p + c2p) / 2;
  double hm = h1 + h2;
  if (c1p * c2p != 0) hm = std::fabs(h1 - h2) <= 180 ? hm / 2 : (hm < 360 ? (hm + 360) / 2 : (hm - 360) / 2);
  const double t = 1 - 0.17 * std::cos(rad_from_deg(hm - 30)) + 0.24 * std::cos(rad_from_deg(2 * hm)) +
                   0.32 * std::cos(rad_from_deg(3 * hm + 6)) - 0.20 * std::cos(rad_from_deg(4 * hm - 63));
  const double d_theta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * std::pow(lm - 50, 2) / std::sqrt(20 + std::pow(lm - 50, 2));
  const double sc = 1 + 0.045 * cm, sh = 1 + 0.015 * cm * t;
  const double rt = -std::sin(rad_from_deg(2 * d_theta)) * rc;
  return std::sqrt(std::pow(d_l / sl, 2) + std::pow(d_c / sc, 2) + std::pow(d_h / sh, 2) +
                   rt * (d_c / sc) * (d_h / sh));
}

struct ClosestPair {
  double difference = 1e9;
  std::string what;
};

// The closest pair of the seven drawn cubes in any of the four visions.
ClosestPair closest_pair(const CubeRenderer& cubes) {
  ClosestPair worst;
  for (const Vision& v : VISIONS) {
    for (std::size_t i = 0; i < SHAPE_NAMES.size(); ++i) {
      for (std::size_t j = i + 1; j < SHAPE_NAMES.size(); ++j) {
        const char a = SHAPE_NAMES[i], b = SHAPE_NAMES[j];
        const double d = ciede2000(to_cielab(simulate_vision(v.m, mean_colour(cubes.tinted_surface(a)))),
                                   to_cielab(simulate_vision(v.m, mean_colour(cubes.tinted_surface(b)))));
        if (d < worst.difference) worst = {d, std::string(v.name) + " " + a + "/" + b};
      }
    }
  }
  return worst;
}

std::string look_sprite() {
  const char* src = std::getenv("WT_TEST_SOURCE_DIR");
  return std::string(src != nullptr ? src : ".") + "/assets/standard_cube.png";
}

// Where a letter's mark lands on an n x n grey square: the pixels it changes.
using MarkMask = std::vector<std::vector<bool>>;
MarkMask mark_mask(char letter, int n) {
  SurfacePtr square = make_rgba_surface(n, n);
  SDL_FillRect(square.get(), nullptr, SDL_MapRGBA(square->format, 128, 128, 128, 255));
  SurfacePtr marked = copy_surface(square.get());
  draw_cube_mark(marked.get(), letter, piece_color(letter, true));
  MarkMask mask(static_cast<std::size_t>(n), std::vector<bool>(static_cast<std::size_t>(n)));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) mask[y][x] = !(get_pixel(marked.get(), x, y) == get_pixel(square.get(), x, y));
  }
  return mask;
}

MarkMask quarter_turn(const MarkMask& m) {
  const std::size_t n = m.size();
  MarkMask out(n, std::vector<bool>(n));
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) out[x][n - 1 - y] = m[y][x];
  }
  return out;
}

// Share of the square where two masks differ.
double mask_difference(const MarkMask& a, const MarkMask& b) {
  int differ = 0;
  for (std::size_t y = 0; y < a.size(); ++y) {
    for (std::size_t x = 0; x < a.size(); ++x) differ += a[y][x] != b[y][x] ? 1 : 0;
  }
  return static_cast<double>(differ) / static_cast<double>(a.size() * a.size());
}

double marked_share(const MarkMask& m) { return mask_difference(m, MarkMask(m.size(), std::vector<bool>(m.size()))); }

bool close_to(Color a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

using LookTest = test::WindowTest<1280, 860>;

}  // namespace

TEST_F(LookTest, ColourBlindPiecesStayApartUnderEveryDeficiency) {
  CubeRenderer pastel(win.canvas(), BLOCK_SIZE, DEFAULT_PREVIEW_SIZE, {look_sprite()});
  ASSERT_TRUE(pastel.sprite_loaded());
  // The pastel palette is what colour-blind players cannot use: two of its
  // pieces all but merge.
  EXPECT_LT(closest_pair(pastel).difference, 5.0);

  CubeRenderer safe(win.canvas(), BLOCK_SIZE, DEFAULT_PREVIEW_SIZE, {look_sprite()});
  safe.set_color_blind(true);
  const ClosestPair worst = closest_pair(safe);
  EXPECT_GE(worst.difference, MIN_PIECE_DIFFERENCE) << worst.what;

  // And apart by their marks, at the block and the preview size and at every
  // quarter turn of the piece.
  for (const int n : {BLOCK_SIZE, DEFAULT_PREVIEW_SIZE}) {
    for (const char a : SHAPE_NAMES) {
      const MarkMask ma = mark_mask(a, n);
      EXPECT_GT(marked_share(ma), 0.04) << a << " at " << n;
      for (const char b : SHAPE_NAMES) {
        if (b == a) continue;
        MarkMask mb = mark_mask(b, n);
        for (int turn = 0; turn < 4; ++turn, mb = quarter_turn(mb)) {
          EXPECT_GT(mask_difference(ma, mb), 0.04) << a << " vs " << b << " turned " << turn << " at " << n;
        }
      }
    }
  }
}

// The opponent's tower and the ghost come from the same cubes: palette and mark.
TEST_F(LookTest, OpponentTowerAndGhostWearTheColourBlindCubes) {
  TowerRenderer scene(win.canvas(), [] { return 1.0; }, 3);
  scene.set_look({true, false});
  OpponentSnapshot s;
  s.cubes.emplace();
  s.cubes->push_back({0.0, 600.0, 0.0, 'Z', 0, 1.0, 1.0, {{0.0, 0.0}}});
  scene.draw_background();
  scene.draw_opponent_blocks(&s, 0);
  scene.draw_ghost_piece('O', 0.0, 0, 300.0);
  Canvas& c = win.canvas();
  const Rgb z = piece_color('Z', true);
  const Rgb shown{static_cast<std::uint8_t>(z.r * 0.91), static_cast<std::uint8_t>(z.g * 0.91),
                  static_cast<std::uint8_t>(z.b * 0.91)};
  EXPECT_TRUE(close_to(c.read_pixel(640 + 12, 600 + 12), shown, 24));  // the body, away from the mark
  EXPECT_FALSE(close_to(c.read_pixel(640 - 6, 600 + 5), shown, 24));   // one of its three dots
  EXPECT_FALSE(close_to(c.read_pixel(640 + 12, 600 + 12), pastel_color('Z'), 24));
  EXPECT_EQ(scene.shown_color(pastel_color('Z')), z);  // its droplets too
  EXPECT_EQ(scene.shown_color(ACCENT_MINT), ACCENT_MINT);

  // A picture of all seven, one turned, with their previews, to look at.
  OpponentSnapshot seven;
  seven.cubes.emplace();
  for (std::size_t i = 0; i < SHAPE_NAMES.size(); ++i) {
    seven.cubes->push_back({-480.0 + 160.0 * static_cast<double>(i), 500.0, i == 3 ? 0.5 : 0.0, SHAPE_NAMES[i], 0,
                            1.0, 1.0, {}});
  }
  scene.draw_background();
  scene.opp_blocks_interp.clear();
  scene.draw_opponent_blocks(&seven, 0);
  for (std::size_t i = 0; i < SHAPE_NAMES.size(); ++i) {
    scene.cube_renderer.draw_piece_preview(c, SHAPE_NAMES[i], 160 + 160 * static_cast<int>(i), 700);
  }
  const std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(c.save_png((dir / "colour_blind_pieces.png").string()));
}

TEST_F(LookTest, CalmerMotionThinsAndSlowsTheBursts) {
  EffectsManager fx(win.canvas(), 5);
  fx.reduce_motion = true;
  fx.spawn_confetti(100, 100, 25);
  fx.spawn_jelly_droplets(100, 100, std::nullopt, 8);
  EXPECT_EQ(fx.particles.size(), 9u);
  EXPECT_EQ(fx.jelly_droplets.size(), 3u);
  // At most half the fastest normal start (7 plus the kick of 2.5, 6 plus 1 plus 1.5).
  for (const Particle& p : fx.particles) {
    EXPECT_LE(std::hypot(p.vx, p.vy), 9.5 / 2 + 1e-9);
    EXPECT_LE(std::fabs(p.v_rot), 5.0 / 4);
  }
  for (const JellyDroplet& d : fx.jelly_droplets) EXPECT_LE(std::hypot(d.vx, d.vy), 8.5 / 2 + 1e-9);
  fx.spawn_confetti(100, 100, 1);  // a single piece stays a piece
  EXPECT_EQ(fx.particles.size(), 10u);
}

// Calmer motion: the ghost stands still (no breathing alpha) and a squashed
// piece is drawn at its true size.
TEST_F(LookTest, CalmerMotionStillsTheGhostAndTheJelly) {
  Canvas& c = win.canvas();
  const auto ghost_at = [&](TowerRenderer& scene, std::uint64_t ms) {
    clock::set_ticks_ms(ms);
    scene.draw_background();
    scene.draw_ghost_piece('O', 0.0, 0, 600.0);
    return c.read_pixel(640 - 18, 600 - 90 - 18 + 10);
  };
  OpponentSnapshot squashed;
  squashed.cubes.emplace();
  squashed.cubes->push_back({0.0, 600.0, 0.0, 'O', 0, 1.25, 0.8, {{0.0, 0.0}}});
  const auto width_of_cube = [&](TowerRenderer& scene) {
    scene.draw_background();
    scene.opp_blocks_interp.clear();
    scene.draw_opponent_blocks(&squashed, 0);
    int w = 0;
    for (int x = 560; x < 720; ++x) w += close_to(c.read_pixel(x, 590), pastel_color('O'), 40) ? 1 : 0;
    return w;
  };
  for (const bool calm : {false, true}) {
    SCOPED_TRACE(calm ? "calm" : "lively");
    TowerRenderer scene(c, [] { return 1.0; }, 3);
    scene.set_look({false, calm});
    // Ticks 0 and 314 ms: the breathing is at its middle and its top.
    EXPECT_EQ(ghost_at(scene, 0) == ghost_at(scene, 314), calm);
    EXPECT_EQ(width_of_cube(scene) <= BLOCK_SIZE, calm);
  }
  clock::set_ticks_ms(std::nullopt);
}
