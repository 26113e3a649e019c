// Cheerful decoration: confetti, jelly droplets, floating texts and drifting
// clouds. All motion counts in frames at 60 frames per second: velocities are
// pixels per frame, lifetimes frame counts. Confetti, droplets and texts live
// in world coordinates and are placed on screen by a transform (the tower
// scene's world_to_screen); clouds live in window pixels.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "display/sdl_handles.h"
#include "render/canvas.h"
#include "render/fonts.h"

namespace wt {

// Maps a point (x, y) to window pixels.
using PointTransform = std::function<SDL_Point(double, double)>;

// Where a foreground item is drawn: through the transform when there is one,
// else at (int(x) + dx, int(y) + dy + camera_y).
struct Placement {
  double camera_y = 0.0;
  double dx = 0.0;
  double dy = 0.0;
  PointTransform transform;
  std::optional<SDL_Point> place(double x, double y) const;  // nullopt for non-finite points
};

enum class ParticleShape { circle, rect, star };

struct Particle {
  double x = 0, y = 0, vx = 0, vy = 0;
  Rgb color{};
  double size = 4.0;  // half the side of the piece's image, pixels
  int max_lifetime = 60, lifetime = 60;
  ParticleShape shape = ParticleShape::circle;
  double rotation = 0.0;  // degrees
  double v_rot = 0.0;     // degrees per frame
  double gravity = 0.15;  // pixels per frame squared

  bool update();
  void draw(Canvas& screen, const Placement& at) const;
};

struct JellyDroplet {
  double x = 0, y = 0, vx = 0, vy = 0;
  Rgb color{};
  double size = 3.5;  // radius at birth, pixels
  int max_lifetime = 28, lifetime = 28;
  double gravity = 0.22;  // pixels per frame squared

  bool update();
  void draw(Canvas& screen, const Placement& at) const;
};

struct FloatingText {
  std::string text;
  double x = 0, y = 0;
  Rgb color = ACCENT_PINK;
  Font font;
  int max_lifetime = 60, lifetime = 60;

  bool update();
  void draw(Canvas& screen, const Placement& at) const;
};

struct Cloud {
  double x = 0, y = 0;  // window pixels, top-left corner
  double speed = 0.2;   // pixels per frame, rightwards
  double scale = 1.0;
  int width = 120, height = 50;
  TexturePtr surf;      // drawn once at construction

  // Advances one frame; past window_width + 150 it re-enters from the left at a
  // new height drawn by `new_y`.
  void update(int window_width, const std::function<int()>& new_y);
  void draw(Canvas& screen) const;
};

// The cloud picture: three white discs and a band, alpha 140 throughout.
SurfacePtr make_cloud_image(int width, int height);

class EffectsManager {
 public:
  // `screen` owns the cloud textures and must outlive the manager. seed: 0
  // draws one from the system.
  explicit EffectsManager(Canvas& screen, std::uint32_t seed = 0);

  std::vector<Particle> particles;
  std::vector<JellyDroplet> jelly_droplets;
  std::vector<FloatingText> floating_texts;
  std::vector<Cloud> clouds;
  // The seven piece colours (I, O, T, L, J, S, Z), then ACCENT_PINK and ACCENT_MINT.
  const std::array<Rgb, 9> pastel_palette;
  // Calmer motion for players who get motion-sick: a third of the confetti and
  // droplets, at half the speed and a quarter of the gravity and spin, so each
  // flies the same arc at half the pace. Texts and clouds are already calm.
  bool reduce_motion = false;

  void spawn_confetti(double x, double y, int count = 25);
  void spawn_jelly_droplets(double x, double y, std::optional<Rgb> color = std::nullopt, int count = 8);
  void spawn_text(const std::string& text, double x, double y, Rgb color = ACCENT_PINK, int size = 24);

  void update();
  void draw_background(Canvas& screen) const;
  void draw_foreground(Canvas& screen, double camera_y = 0.0, double dx = 0.0, double dy = 0.0,
                       PointTransform transform_fn = nullptr) const;

 private:
  double uniform(double a, double b);
  int integer(int a, int b);
  const Font& text_font(int size);

  Canvas& screen_;
  std::mt19937 rng_;
  std::map<int, Font> fonts_;  // one bold font per text size, opened once
};

// Upper bound on live items of each kind; spawns beyond it are dropped so a
// runaway caller cannot stall a frame.
inline constexpr std::size_t MAX_EFFECT_ITEMS = 2000;

}  // namespace wt
