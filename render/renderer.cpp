/*
 * Draws the tower scene onto the canvas: background, baseplate, the player's and the opponent's
 * cubes, target line and ghost piece. World positions go through world_to_screen(), which applies
 * the UI scale and the eased camera, so the layers stay aligned. Cubes are first queued in
 * cube_batch_ and then drawn together by flush_cubes(). draw_background() belongs first in a
 * frame: it clears the canvas and refreshes fonts and cube size after a scale change, while the
 * other draw methods only read the current scale.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/battle_layout.h"
#include "core/clock.h"
#include "core/tetris_shapes.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "render/icons.h"

namespace wt {
namespace {

constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;
// Smaller changes do not reopen the fonts or resize the cubes: from 1.0, a scale of 1.004 is
// ignored and 1.01 is taken.
constexpr double SCALE_CHANGE = 0.005;
constexpr Color GRID_DOT(225, 235, 248);
constexpr Color PLATE_SHADOW(215, 225, 238);
constexpr Color PLATE_GLOSS(240, 248, 255);
constexpr Color PLATE_LABEL(90, 120, 155);
constexpr std::string_view DEFAULT_PLATE_LABEL = "- WIMZEL PLATFORM -";
constexpr double WORLD_LIMIT = 100000.0;  // world pixels; beyond is no real tower
constexpr double ANGLE_LIMIT = 10000.0;   // radians
constexpr double MIN_SQUISH = 0.2, MAX_SQUISH = 3.0;

// Guards the drawing arithmetic against the values of a received update. One bad centre rejects
// the whole piece, even a centre beyond those drawn; an empty centre list passes. The wide squish
// limit of 100 only sorts out absurd numbers, as clamp_squish() narrows the rest.
bool plausible(const OpponentPiece& p) {
  const auto ok = [](double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
  const auto centre_ok = [&ok](const Vec2& c) { return ok(c.x, WORLD_LIMIT) && ok(c.y, WORLD_LIMIT); };
  return is_shape_name(p.shape_name) && ok(p.x, WORLD_LIMIT) && ok(p.y, WORLD_LIMIT) &&
         ok(p.angle, ANGLE_LIMIT) && ok(p.squish_x, 100.0) && ok(p.squish_y, 100.0) &&
         std::all_of(p.cube_centers.begin(), p.cube_centers.end(), centre_ok);
}

// Keeps a cube from collapsing or flipping: 0 becomes 0.2 and 5 becomes 3.
double clamp_squish(double v) { return std::clamp(v, MIN_SQUISH, MAX_SQUISH); }

}  // namespace

// An empty scale source is replaced by one that asks the display manager anew on each call. The
// check waits for the body because it calls scale_source_.
TowerRenderer::TowerRenderer(Canvas& screen, ScaleSource scale, std::uint32_t effects_seed)
    : cube_renderer(screen, BLOCK_SIZE),
      effects(screen, effects_seed),
      screen_(screen),
      scale_source_(scale ? std::move(scale) : ScaleSource([] { return display_mgr().get_ui_scale(); })) {
  _check_scale();
}

// Read afresh on each call, so a changed UI scale moves positions at once; a non-finite value
// counts as 1.0.
double TowerRenderer::scale() const {
  const double s = scale_source_();
  return std::isfinite(s) ? std::clamp(s, MIN_UI_SCALE, MAX_UI_SCALE) : 1.0;
}

void TowerRenderer::_check_scale() {
  const double s = scale();
  if (std::fabs(s - current_scale) <= SCALE_CHANGE) return;
  // Stored before _init_fonts(), which takes its sizes from current_scale.
  current_scale = s;
  _init_fonts();
  cube_renderer.set_block_size(static_cast<int>(BLOCK_SIZE * s), std::max(16, static_cast<int>(22 * s)));
}

PlayLook play_look(const DisplayManager& display) { return {display.color_blind_mode, display.reduce_motion}; }

// The look is passed on and also kept, since the squash, the ghost and shown_color() consult look_
// directly. Reduced motion affects later spawns; pieces already flying keep their speed.
void TowerRenderer::set_look(const PlayLook& look) {
  look_ = look;
  cube_renderer.set_color_blind(look.color_blind);
  effects.reduce_motion = look.reduce_motion;
}

// Only an exact match with a pastel piece colour is swapped for that letter's colour-blind one;
// any other colour comes back unchanged.
Rgb TowerRenderer::shown_color(Rgb color) const {
  if (!look_.color_blind) return color;
  for (const auto& [letter, pastel] : PASTEL_COLORS) {
    if (pastel == color) return piece_color(letter, true);
  }
  return color;
}

// The lower bounds keep text readable at small scales: at 0.5 the title would be 11 and is raised
// to 12.
void TowerRenderer::_init_fonts() {
  const double s = current_scale;
  font_title = Font::open(UI_FONT_FAMILIES, std::max(12, static_cast<int>(22 * s)), true);
  font_bold = Font::open(UI_FONT_FAMILIES, std::max(10, static_cast<int>(17 * s)), true);
  font_main = Font::open(UI_FONT_FAMILIES, std::max(10, static_cast<int>(15 * s)), false);
  font_small = Font::open(UI_FONT_FAMILIES, std::max(9, static_cast<int>(13 * s)), false);
}

// World y points down, so a taller tower has a smaller top_y: 100 above the rest line gives a
// target of 100, and a top below the line gives 0. Each call closes a fixed share of the remaining
// gap, so the speed depends on how often it is called. A non-finite top is ignored because it
// would stay in camera_y for good.
void TowerRenderer::update_camera(double top_y) {
  if (!std::isfinite(top_y)) return;
  const double target = std::max(0.0, CAMERA_REST_LINE - top_y);
  target_camera_y = target;
  camera_y += (target - camera_y) * CAMERA_EASING;
}

// The plate's centre lands in the middle of the window, 120 scaled pixels above its bottom edge.
// At scale 1, height 720 and camera 0 it sits at y = 600 and a point 200 above it at 400; a camera
// of 100 moves both down by 100. offset_x is in world pixels and is scaled too.
SDL_Point TowerRenderer::world_to_screen(double x, double y, double offset_x) const {
  const double s = scale();
  const int w = screen_.width(), h = screen_.height();
  const double sx = (x - BASEPLATE_X + offset_x) * s + w / 2.0;
  const double sy = (y - BASEPLATE_Y) * s + (h - 120.0 * s) + camera_y * s;
  return {to_pixel(sx), to_pixel(sy)};
}

PointTransform TowerRenderer::transform() const {
  // Captures this, so the function must not outlive the renderer; it uses the scale and camera of
  // the moment it is called.
  return [this](double x, double y) { return world_to_screen(x, y); };
}

void TowerRenderer::draw_background() {
  _check_scale();
  screen_.clear(BG_COLOR);
  // The lower bound also guarantees that the loops advance. At scale 1 a 1280 x 720 window gets 37
  // x 21 dots, 35 pixels apart.
  const int g = std::max(24, static_cast<int>(35 * scale()));
  const int w = screen_.width(), h = screen_.height();
  // The vector is a member so that its memory is reused from frame to frame.
  grid_points_.clear();
  for (int y = 0; y < h; y += g) {
    for (int x = 0; x < w; x += g) grid_points_.push_back({x, y});
  }
  screen_.points(grid_points_, GRID_DOT);
  effects.draw_background(screen_);
}

int TowerRenderer::plate_label_room(int plate_width, double s) {
  return std::max(0, plate_width - 2 * layout::text_pad(s));
}

void TowerRenderer::draw_baseplate(const TowerPhysicsEngine* /*physics_engine*/, double offset_x,
                                   std::string_view label, std::optional<Rgb> badge_color) {
  const double s = scale();
  // BASEPLATE_X and BASEPLATE_Y name the plate's centre, so half the size is taken off to get the
  // top-left corner.
  const SDL_Point p = world_to_screen(BASEPLATE_X - BASEPLATE_WIDTH / 2, BASEPLATE_Y - BASEPLATE_HEIGHT / 2, offset_x);
  const int bw = static_cast<int>(BASEPLATE_WIDTH * s), bh = static_cast<int>(BASEPLATE_HEIGHT * s);
  const int r = std::max(4, static_cast<int>(10 * s));
  const int line = std::max(1, static_cast<int>(2 * s));
  // Painted first so that the plate covers most of it. At scale 1 it is shifted by (4, 6) and 6
  // taller, which leaves 12 pixels showing below the plate.
  screen_.fill_rounded_rect({p.x + static_cast<int>(4 * s), p.y + static_cast<int>(6 * s), bw, bh + static_cast<int>(6 * s)},
                            r, PLATE_SHADOW);
  const SDL_Rect plate{p.x, p.y, bw, bh};
  screen_.fill_rounded_rect(plate, r, BASEPLATE_COLOR);
  screen_.outline_rounded_rect(plate, r, line, badge_color.value_or(BASEPLATE_BORDER_COLOR));
  const int gloss_y = p.y + static_cast<int>(3 * s);
  screen_.line({static_cast<float>(p.x + static_cast<int>(8 * s)), static_cast<float>(gloss_y)},
               {static_cast<float>(p.x + bw - static_cast<int>(8 * s)), static_cast<float>(gloss_y)}, line,
               PLATE_GLOSS);
  screen_.draw_text_centered_within(font_small, label.empty() ? DEFAULT_PLATE_LABEL : label, PLATE_LABEL,
                                    p.x + bw / 2, p.y + bh / 2, plate_label_room(bw, s));
}

// Only queues the cubes; the caller must call flush_cubes() afterwards. The squash scales the
// centres about anchor_x and the lower edge of the lowest cube, so the piece stays on its support:
// with sy = 0.8, a centre 100 above that edge is drawn 80 above it.
void TowerRenderer::draw_piece_cubes(char shape_name, const Vec2* centres, std::size_t count,
                                     double anchor_x, double angle_rad, double sx, double sy,
                                     double offset_x, int alpha) {
  // The greatest y is the lowest point on screen. The start value lies far above any plausible
  // centre, so the first one replaces it.
  double lowest = -WORLD_LIMIT * 10.0;
  for (std::size_t i = 0; i < count; ++i) lowest = std::max(lowest, centres[i].y);
  const double anchor_y = lowest + BLOCK_SIZE / 2.0;
  // Calmer motion draws the jelly's squash away; the bodies still squash.
  if (look_.reduce_motion) sx = sy = 1.0;
  // A positive body angle turns clockwise on screen because y points down, while sprite angles
  // count counter-clockwise, hence the sign.
  const double sprite_deg = -(angle_rad * RAD_TO_DEG);
  // Cubes wholly outside the window (a tall tower's base below it) cost nothing.
  const int margin = 2 * cube_renderer.block_size();
  const int w = screen_.width(), h = screen_.height();
  for (std::size_t i = 0; i < count; ++i) {
    const double x = anchor_x + (centres[i].x - anchor_x) * sx;
    const double y = anchor_y - (anchor_y - centres[i].y) * sy;
    const SDL_Point p = world_to_screen(x, y, offset_x);
    if (p.x < -margin || p.y < -margin || p.x > w + margin || p.y > h + margin) continue;
    cube_batch_.push_back({shape_name, p, sprite_deg, alpha, sx, sy});
  }
}

// Cubes left in the batch would be drawn again with the next layer, so it is emptied straight
// after drawing.
void TowerRenderer::flush_cubes() {
  cube_renderer.draw_cubes(screen_, cube_batch_);
  cube_batch_.clear();
}

void TowerRenderer::draw_blocks(const TowerPhysicsEngine& physics_engine, double offset_x, int alpha) {
  for (const PlacedBlockPtr& block : physics_engine.placed_blocks()) {
    const Vec2 pos = block->position();
    const double a = block->angle();
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(a)) continue;
    const double c = std::cos(a), s = std::sin(a);
    std::array<Vec2, 4> world{};
    for (std::size_t i = 0; i < world.size(); ++i) {
      const Vec2 l = block->cube_centers[i];
      // Turns the body-local centre and adds the body position: at 90 degrees a cube 10 to the
      // right of the centre ends up 10 below it.
      world[i] = {pos.x + l.x * c - l.y * s, pos.y + l.x * s + l.y * c};
    }
    draw_piece_cubes(block->shape_name, world.data(), world.size(), pos.x, a,
                     clamp_squish(block->squish_x), clamp_squish(block->squish_y), offset_x, alpha);
  }
  flush_cubes();
}

// Poses are remembered by place in the list and eased towards each update, so the tower glides
// between updates. A null snapshot or a missing list leaves them untouched, while an empty list
// removes them all.
void TowerRenderer::draw_opponent_blocks(const OpponentSnapshot* opponent_data, double offset_x) {
  if (opponent_data == nullptr || !opponent_data->cubes) return;
  const std::vector<OpponentPiece>& cubes = *opponent_data->cubes;
  const int n = static_cast<int>(std::min(cubes.size(), MAX_OPPONENT_PIECES));
  // Forgets the places the list no longer has: going from 10 pieces to 7 drops keys 7 to 9, so a
  // later piece there does not glide in from an old pose. The min keeps the size within int.
  opp_blocks_interp.erase(opp_blocks_interp.lower_bound(static_cast<int>(std::min<std::size_t>(cubes.size(), INT32_MAX))),
                          opp_blocks_interp.end());
  for (int i = 0; i < n; ++i) {
    const OpponentPiece& piece = cubes[static_cast<std::size_t>(i)];
    // A skipped entry still uses up its index, so the pieces after it keep their own poses.
    if (!plausible(piece)) continue;
    const PoseRecord target{piece.x + BASEPLATE_X, piece.y, piece.angle, clamp_squish(piece.squish_x),
                            clamp_squish(piece.squish_y)};
    // A new place starts right at its target; only a known one is eased, by the same share of the
    // gap on every draw.
    auto [it, fresh] = opp_blocks_interp.try_emplace(i, target);
    PoseRecord& pose = it->second;
    if (!fresh) {
      pose.x += (target.x - pose.x) * OPPONENT_SMOOTHING;
      pose.y += (target.y - pose.y) * OPPONENT_SMOOTHING;
      pose.angle += (target.angle - pose.angle) * OPPONENT_SMOOTHING;
      pose.sx += (target.sx - pose.sx) * OPPONENT_SMOOTHING;
      pose.sy += (target.sy - pose.sy) * OPPONENT_SMOOTHING;
    }
    // Held in a local because the pointer below may refer to its data until the end of the loop
    // body.
    const auto catalogue = get_rotated_blocks(piece.shape_name, piece.rotation_idx);
    const bool own = !piece.cube_centers.empty();
    const Vec2* local = own ? piece.cube_centers.data() : catalogue.data();
    // The cap matches the fixed size of the world array below.
    const std::size_t count = own ? std::min(piece.cube_centers.size(), MAX_PIECE_CENTRES) : catalogue.size();
    const double c = std::cos(pose.angle), s = std::sin(pose.angle);
    std::array<Vec2, MAX_PIECE_CENTRES> world{};
    for (std::size_t k = 0; k < count; ++k) {
      world[k] = {pose.x + local[k].x * c - local[k].y * s, pose.y + local[k].x * s + local[k].y * c};
    }
    draw_piece_cubes(piece.shape_name, world.data(), count, pose.x, pose.angle, pose.sx, pose.sy, offset_x);
  }
  flush_cubes();
}

// Dashes cover x0 to x1, the last one cut at x1. For 0 to 60 at scale 1 the step is 24 and the
// length 14: (0, 14), (24, 38), (48, 60). Empty when x0 is not below x1.
std::vector<std::pair<int, int>> TowerRenderer::target_line_dashes(int x0, int x1, double scale) {
  std::vector<std::pair<int, int>> dashes;
  const int step = std::max(12, static_cast<int>(24 * scale));
  const int length = std::max(8, static_cast<int>(14 * scale));
  for (int x = x0; x < x1; x += step) dashes.emplace_back(x, std::min(x + length, x1));
  return dashes;
}

void TowerRenderer::draw_target_line(const TowerPhysicsEngine& physics_engine, double target_height,
                                     double offset_x, int badge_min_top) {
  draw_target_line(physics_engine.ground_level_y(), target_height, offset_x, badge_min_top);
}

void TowerRenderer::draw_target_line(double ground_level_y, double target_height, double offset_x,
                                     int badge_min_top) {
  // Bounding the height also keeps the printed number far shorter than its 64-byte buffer.
  if (!std::isfinite(target_height) || std::fabs(target_height) > 1e6) return;
  const double s = scale();
  // target_height counts blocks above the ground, and up means a smaller y.
  const int ty = world_to_screen(BASEPLATE_X, ground_level_y - target_height * BLOCK_SIZE, offset_x).y;
  if (ty < -40 || ty > screen_.height() + 40) return;
  const int half = BASEPLATE_WIDTH / 2;
  // Only x is used, so the y passed in does not matter. The line extends 20 world pixels past each
  // end of the plate.
  const int x0 = world_to_screen(BASEPLATE_X - half - 20, 0, offset_x).x;
  const int x1 = world_to_screen(BASEPLATE_X + half + 20, 0, offset_x).x;
  const int width = std::max(2, static_cast<int>(3 * s));
  for (const auto& [a, b] : target_line_dashes(x0, x1, s)) {
    screen_.line({static_cast<float>(a), static_cast<float>(ty)}, {static_cast<float>(b), static_cast<float>(ty)},
                 width, ACCENT_PINK);
  }
  const int bw = static_cast<int>(220 * s), h = static_cast<int>(32 * s);
  const int centre = world_to_screen(BASEPLATE_X, 0, offset_x).x;
  const int left = static_cast<int>(centre - bw / 2.0);
  const int top = layout::target_badge_top(ty, h, badge_min_top);
  const SDL_Rect badge{left, top, bw, h};
  screen_.fill_rounded_rect(badge, h / 2, PANEL_BG);
  screen_.outline_rounded_rect(badge, h / 2, std::max(1, static_cast<int>(2 * s)), ACCENT_PINK);
  const int f = std::max(14, static_cast<int>(20 * s));
  LucideIcons::draw(screen_, "flag", {left + static_cast<int>(8 * s), top + (h - f) / 2, f, f}, ACCENT_PINK);
  char number[64];
  std::snprintf(number, sizeof number, "%.0f", target_height);
  const std::string text = trf("ZIEL: {target} BLÖCKE", {number});
  TextSize size;
  const int text_x = left + static_cast<int>(34 * s);
  // The room runs from the text's start, just right of the flag, to the padding at the badge's
  // right edge, so a long translation is shortened instead of spilling out.
  const std::string fitted = ellipsize(font_bold, text, left + bw - layout::text_pad(s) - text_x);
  if (SDL_Texture* label = screen_.text_texture(font_bold, fitted, ACCENT_PINK, &size)) {
    screen_.draw_image(label, text_x, top + floor_half(h - size.h));
  }
}

void TowerRenderer::draw_ghost_piece(char shape_name, double x_offset, int rotation_idx, double top_y,
                                     double offset_x) {
  if (!std::isfinite(x_offset) || !std::isfinite(top_y)) return;
  const double s = scale();
  const double ground = BASEPLATE_Y - BASEPLATE_HEIGHT / 2;
  // The smaller y is the higher one: the ghost hovers above the tower's top, or above the plate
  // when top_y lies lower than the plate's upper edge.
  const SDL_Point a = world_to_screen(BASEPLATE_X + x_offset, std::min(top_y - GHOST_HOVER, ground - GHOST_HOVER),
                                      offset_x);
  // The ghost breathes (alpha 120 to 160, spacing +-1.2 %), or stands still
  // under calmer motion.
  const double t = look_.reduce_motion ? 0.0 : static_cast<double>(clock::ticks_ms()) * 0.005;
  // One breath lasts about 1257 ms (2 pi / 0.005). Under calmer motion t is 0, which gives alpha
  // 140 and both wobbles exactly 1.
  const int alpha = static_cast<int>(140 + 20 * std::sin(t));
  // The two factors move in opposition, so the ghost widens as it flattens.
  const double wobble_x = 1 + 0.012 * std::sin(1.2 * t), wobble_y = 1 - 0.012 * std::sin(1.2 * t);
  for (const Vec2& l : get_rotated_blocks(shape_name, rotation_idx)) {
    // The anchor already includes camera and scale, so the local offsets need only the scale and
    // the wobble.
    const SDL_Point c{a.x + static_cast<int>(l.x * s * wobble_x), a.y + static_cast<int>(l.y * s * wobble_y)};
    cube_batch_.push_back({shape_name, c, 0.0, alpha, wobble_x, wobble_y});
  }
  flush_cubes();
}

}  // namespace wt
