/*
 * Runs the decorative effects from birth to removal: the spawn methods fill the item lists with
 * randomised motion, update() advances each item one frame and erases the spent ones, and the draw
 * methods fade what is left by its remaining share of life. Foreground items keep world
 * coordinates and reach the window through one Placement built per draw call, whereas clouds are
 * already in window pixels. The random draws share one generator, so with a fixed seed the order
 * of the calls decides the result.
 */
#include "render/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/geometry.h"

namespace wt {
namespace {

// Applied once per frame, so the sideways speed halves in about 14 frames (0.95^14 is 0.49).
constexpr double DROPLET_DRAG_X = 0.95;
// Calmer motion: speeds halved and gravity and spin quartered keep every arc's
// shape (its height goes with speed squared over gravity) at half the pace.
constexpr double CALM_SPEED = 0.5;
constexpr double CALM_PULL = 0.25;
constexpr int CALM_SHARE = 3;  // one item in three
constexpr double TEXT_RISE = 1.2;          // pixels per frame
constexpr int CULL_MARGIN = 50;            // pixels beyond the window still drawn
constexpr Color CLOUD_WHITE(255, 255, 255, 140);

// Only the item's centre is tested, so the margin keeps a piece whose centre has just left the
// window while its edge still shows.
bool on_screen(const Canvas& screen, SDL_Point p) {
  return p.x >= -CULL_MARGIN && p.x <= screen.width() + CULL_MARGIN && p.y >= -CULL_MARGIN &&
         p.y <= screen.height() + CULL_MARGIN;
}


// Turns image-local points about `centre` (counter-clockwise on screen by
// `degrees`) and moves them to the screen point `at`.
void place_points(std::vector<PointF>& pts, PointF centre, double degrees, PointF at) {
  // With y pointing down, 90 degrees takes the offset (1, 0) to (0, -1), which is up on screen.
  const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  for (PointF& p : pts) {
    // Both offsets are taken before p is overwritten, because each new coordinate needs both old
    // ones.
    const double x = p.x - centre.x, y = p.y - centre.y;
    p = {static_cast<float>(at.x + x * c + y * s), static_cast<float>(at.y - x * s + y * c)};
  }
}

// Truncates, then clamps to a byte: fade(255, 30/60) gives 127.
std::uint8_t fade(double scale, double f) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(scale * f), 0, 255));
}

// A third of a burst, rounded up, under calmer motion.
int calm_count(int count, bool calm) { return calm && count > 0 ? (count + CALM_SHARE - 1) / CALM_SHARE : count; }

}  // namespace

// A transform replaces the offsets altogether: camera_y, dx and dy count only without one. The x
// offset is converted apart from x, so it shifts every item by the same whole number of pixels.
std::optional<SDL_Point> Placement::place(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  if (transform) return transform(x, y);
  return SDL_Point{to_pixel(x) + to_pixel(dx), to_pixel(y) + to_pixel(dy + camera_y)};
}

// The position moves with the old velocity before gravity changes it. False means the life is used
// up, which makes the manager erase the item before it can be drawn at zero alpha.
bool Particle::update() {
  x += vx;
  y += vy;
  vy += gravity;
  rotation += v_rot;
  --lifetime;
  return lifetime > 0;
}

void Particle::draw(Canvas& screen, const Placement& at) const {
  if (lifetime <= 0 || max_lifetime <= 0 || !std::isfinite(size)) return;
  const auto p = at.place(x, y);
  if (!p || !on_screen(screen, *p)) return;
  const Color col(color, fade(255.0, static_cast<double>(lifetime) / max_lifetime));
  // The side is a whole number of pixels: size 4.7 gives 9. The clamp keeps the cast in range and
  // the image at 128 pixels or less.
  const int side = static_cast<int>(2.0 * std::clamp(size, 0.0, 64.0));
  if (side <= 0) return;
  const float half = static_cast<float>(size);
  // The image's top-left corner when unturned; a turned image keeps its centre.
  const PointF top_left{static_cast<float>(p->x - floor_half(side)), static_cast<float>(p->y - floor_half(side))};
  const PointF centre{side / 2.0f, side / 2.0f};
  // Within one degree of zero the piece is drawn unturned.
  const double turn = std::fabs(rotation) > 1.0 ? rotation : 0.0;
  const PointF at_centre{top_left.x + centre.x, top_left.y + centre.y};
  std::vector<PointF> pts;
  switch (shape) {
    case ParticleShape::circle: {
      const int r = static_cast<int>(size);
      screen.fill_circle(top_left.x + static_cast<float>(r), top_left.y + static_cast<float>(r),
                         static_cast<float>(r), col);
      return;
    }
    case ParticleShape::rect:
      // The strip fills only the upper half of the square image but turns about the square's
      // centre, so a spinning strip swings round its position.
      pts = geometry::rounded_rect_path(0, 0, side, static_cast<int>(size), 2, 2);
      place_points(pts, centre, turn, at_centre);
      screen.fill_polygon(pts, col);
      return;
    case ParticleShape::star:
      // Four tips at the middle of the image's edges alternate with notches pulled in towards the
      // centre; for size 4 the first tip is (4, 0) and the next notch (5.2, 2.8).
      pts = {{half, 0},           {1.3f * half, 0.7f * half}, {2 * half, half}, {1.3f * half, 1.3f * half},
             {half, 2 * half},    {0.7f * half, 1.3f * half}, {0, half},        {0.7f * half, 0.7f * half}};
      place_points(pts, centre, turn, at_centre);
      screen.fill_polygon(pts, col);
      return;
  }
}

// Drag acts on the sideways speed alone and after the move, so a droplet drifts at most 20 times
// its starting vx (1 / (1 - 0.95)).
bool JellyDroplet::update() {
  x += vx;
  y += vy;
  vy += gravity;
  vx *= DROPLET_DRAG_X;
  --lifetime;
  return lifetime > 0;
}

void JellyDroplet::draw(Canvas& screen, const Placement& at) const {
  if (lifetime <= 0 || max_lifetime <= 0 || !std::isfinite(size)) return;
  const auto p = at.place(x, y);
  if (!p || !on_screen(screen, *p)) return;
  const double f = static_cast<double>(lifetime) / max_lifetime;
  const std::uint8_t alpha = fade(240.0, f);
  // The radius shrinks to 35 % of its size over the droplet's life but stays at 1.5 or more. Size
  // 5 at half life gives 5 x 0.675 = 3.375, with alpha 120.
  const double radius = std::max(1.5, std::clamp(size, 0.0, 64.0) * (0.35 + 0.65 * f));
  const int side = static_cast<int>(2.0 * radius + 4.0);
  const int c = side / 2;
  const float left = static_cast<float>(p->x - floor_half(side)), top = static_cast<float>(p->y - floor_half(side));
  screen.fill_circle(left + c, top + c, static_cast<float>(static_cast<int>(radius)), Color(color, alpha));
  if (radius >= 2.0) {
    // The cap comes before the cast: a fresh droplet's 240 + 35 = 275 would otherwise wrap round
    // to 19.
    const auto glint = static_cast<std::uint8_t>(std::min(255, alpha + 35));
    screen.fill_circle(left + c - 1, top + c - 1, static_cast<float>(std::max(1, static_cast<int>(0.45 * radius))),
                       Color(255, 255, 255, glint));
  }
}

bool FloatingText::update() {
  y -= TEXT_RISE;
  --lifetime;
  return lifetime > 0;
}

// There is no window test here as there is for particles and droplets; a text is skipped only when
// its life is over or its position is not finite.
void FloatingText::draw(Canvas& screen, const Placement& at) const {
  if (lifetime <= 0 || max_lifetime <= 0) return;
  const auto p = at.place(x, y);
  if (!p) return;
  const Color col(color, fade(255.0, static_cast<double>(lifetime) / max_lifetime));
  screen.draw_text_centered(font, text, col, p->x, p->y);
}

// For 120 x 50 the radius r is 25: side discs centred at x = 25 and 95, a middle disc of radius 30
// at (60, 20), and a band from x = 25 to 95 joining them. Null when the image cannot be created.
SurfacePtr make_cloud_image(int width, int height) {
  ImageCanvas img(width, height);
  if (!img.valid()) return nullptr;
  const int r = height / 2;
  const auto f = [](int v) { return static_cast<float>(v); };
  img.fill_circle(f(r), f(r), f(r), CLOUD_WHITE);
  img.fill_circle(f(width - r), f(r), f(r), CLOUD_WHITE);
  img.fill_circle(f(width / 2), f(r - 5), f(static_cast<int>(1.2 * r)), CLOUD_WHITE);
  img.fill_rect({r, r / 2, width - 2 * r, r + 4}, CLOUD_WHITE);
  return img.take_surface();
}

// The re-entry point lies 50 pixels further left than the cloud is wide, so it drifts in from out
// of sight. new_y is called only then, so other frames use up no random number.
void Cloud::update(int window_width, const std::function<int()>& new_y) {
  x += speed;
  if (x > window_width + 150) {
    x = -width - 50;
    y = new_y();
  }
}

void Cloud::draw(Canvas& screen) const {
  if (surf) screen.draw_image(surf.get(), to_pixel(x), to_pixel(y));
}

// The clouds are made in the body because uniform() and integer() need rng_, which is initialised
// after the public lists.
EffectsManager::EffectsManager(Canvas& screen, std::uint32_t seed)
    : pastel_palette{PASTEL_COLORS[0].color, PASTEL_COLORS[1].color, PASTEL_COLORS[2].color,
                     PASTEL_COLORS[3].color, PASTEL_COLORS[4].color, PASTEL_COLORS[5].color,
                     PASTEL_COLORS[6].color, ACCENT_PINK,            ACCENT_MINT},
      screen_(screen),
      rng_(seed != 0 ? seed : std::random_device{}()) {
  for (int i = 0; i < 6; ++i) {
    Cloud cloud;
    cloud.x = integer(0, SCREEN_WIDTH);
    cloud.y = integer(30, 250);
    cloud.speed = uniform(0.15, 0.4);
    cloud.scale = uniform(0.8, 1.4);
    cloud.width = static_cast<int>(120 * cloud.scale);
    cloud.height = static_cast<int>(50 * cloud.scale);
    SurfacePtr image = make_cloud_image(cloud.width, cloud.height);
    cloud.surf = screen_.make_texture(image.get());
    clouds.push_back(std::move(cloud));
  }
}

double EffectsManager::uniform(double a, double b) {
  return a + (b - a) * std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

// Both ends are included, unlike uniform(), whose upper end is left out; integer(0, 8) therefore
// reaches all nine palette entries.
int EffectsManager::integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

void EffectsManager::spawn_confetti(double x, double y, int count) {
  count = calm_count(count, reduce_motion);
  const double pace = reduce_motion ? CALM_SPEED : 1.0, pull = reduce_motion ? CALM_PULL : 1.0;
  // The inner min keeps the unsigned subtraction from wrapping. With 1990 pieces alive, a burst of
  // 25 is cut to 10.
  count = std::clamp(count, 0, static_cast<int>(MAX_EFFECT_ITEMS - std::min(MAX_EFFECT_ITEMS, particles.size())));
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.x = x;
    p.y = y;
    const double a = uniform(0.0, 2.0 * std::numbers::pi), v = uniform(2.0, 7.0);
    p.vx = std::cos(a) * v * pace;
    p.vy = (std::sin(a) * v - 2.5) * pace;
    // The -2.5 tilts the burst upwards, as y points down: vy runs from -9.5 to 4.5 at full pace.
    p.gravity *= pull;
    p.color = pastel_palette[static_cast<std::size_t>(integer(0, 8))];
    // Relies on the enumerators being numbered 0 to 2; a new shape needs a wider range here.
    p.shape = static_cast<ParticleShape>(integer(0, 2));
    p.size = uniform(3.0, 6.0);
    // Both start equal, so the fade begins at full alpha.
    p.max_lifetime = p.lifetime = integer(40, 70);
    p.rotation = uniform(0.0, 360.0);
    p.v_rot = uniform(-5.0, 5.0) * pull;
    particles.push_back(p);
  }
}

void EffectsManager::spawn_jelly_droplets(double x, double y, std::optional<Rgb> color, int count) {
  count = calm_count(count, reduce_motion);
  const double pace = reduce_motion ? CALM_SPEED : 1.0, pull = reduce_motion ? CALM_PULL : 1.0;
  count = std::clamp(count, 0,
                     static_cast<int>(MAX_EFFECT_ITEMS - std::min(MAX_EFFECT_ITEMS, jelly_droplets.size())));
  // Chosen once, so the whole burst shares a colour, unlike confetti, which picks one per piece.
  const Rgb burst = color ? *color : pastel_palette[static_cast<std::size_t>(integer(0, 8))];
  for (int i = 0; i < count; ++i) {
    JellyDroplet d;
    d.x = x;
    d.y = y;
    d.color = burst;
    // These angles all have a negative sine, so every droplet starts upwards, even before the
    // extra -1.5.
    const double a = uniform(-0.9 * std::numbers::pi, -0.1 * std::numbers::pi), v = uniform(2.5, 6.0);
    d.vx = (std::cos(a) * v + uniform(-1.0, 1.0)) * pace;
    d.vy = (std::sin(a) * v - 1.5) * pace;
    d.gravity *= pull;
    d.size = uniform(3.0, 5.5);
    d.max_lifetime = d.lifetime = integer(22, 38);
    jelly_droplets.push_back(d);
  }
}

// The size is clamped before the lookup, so 500 and 200 share one entry. References into a
// std::map survive later insertions.
const Font& EffectsManager::text_font(int size) {
  size = std::clamp(size, 1, 200);
  auto it = fonts_.find(size);
  if (it == fonts_.end()) it = fonts_.emplace(size, Font::open({"Segoe UI"}, size, true)).first;
  return it->second;
}

void EffectsManager::spawn_text(const std::string& text, double x, double y, Rgb color, int size) {
  if (floating_texts.size() >= MAX_EFFECT_ITEMS) return;
  FloatingText t;
  t.text = text;
  t.x = x;
  t.y = y;
  t.color = color;
  // The item holds its own Font object, so drawing it needs no lookup in fonts_.
  t.font = text_font(size);
  floating_texts.push_back(std::move(t));
}

void EffectsManager::update() {
  const int w = screen_.width() > 0 ? screen_.width() : SCREEN_WIDTH;
  for (Cloud& c : clouds) c.update(w, [this] { return integer(30, 450); });
  // The predicate both advances and tests the item; erase_if calls it exactly once per element, so
  // nothing moves twice in a frame.
  std::erase_if(particles, [](Particle& p) { return !p.update(); });
  std::erase_if(jelly_droplets, [](JellyDroplet& d) { return !d.update(); });
  std::erase_if(floating_texts, [](FloatingText& t) { return !t.update(); });
}

void EffectsManager::draw_background(Canvas& screen) const {
  for (const Cloud& c : clouds) c.draw(screen);
}

void EffectsManager::draw_foreground(Canvas& screen, double camera_y, double dx, double dy,
                                     PointTransform transform_fn) const {
  // One Placement serves all three lists, and texts come last so that confetti and droplets do not
  // cover them.
  const Placement at{camera_y, dx, dy, std::move(transform_fn)};
  for (const Particle& p : particles) p.draw(screen, at);
  for (const JellyDroplet& d : jelly_droplets) d.draw(screen, at);
  for (const FloatingText& t : floating_texts) t.draw(screen, at);
}

}  // namespace wt
