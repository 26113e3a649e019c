/*
 * Prepares the cube images of each piece letter and draws cubes from them. prepare() loads or
 * generates a base cube, scales it to block and preview size, tints it per letter and packs the
 * block-size cubes into one atlas texture. Single cubes go through get_cube_surface, which caches
 * turned images, while draw_cubes turns atlas quads itself and sends them in one draw call. Both
 * paths round angles and sizes alike so that a cube looks the same either way. A change of size or
 * colour mode rebuilds everything, which ends the life of textures handed out before.
 */
#include "render/cube_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "core/tetris_shapes.h"
#include "display/image_scale.h"
#include "render/image_ops.h"

namespace wt {
namespace {

constexpr int MIN_BLOCK_SIZE = 16;
constexpr int MIN_PREVIEW_SIZE = 12;
constexpr int MAX_CUBE_SIZE = 1024;  // far beyond any UI scale; keeps a bad caller cheap
// Keeps a strongly squashed cube visible, in pixels per side.
constexpr int MIN_SQUASHED_SIDE = 8;
constexpr double MIN_SQUASH = 0.2, MAX_SQUASH = 3.0;
constexpr int BRIGHTEN = 45;
constexpr Color HIGHLIGHT(255, 255, 255, 105);

// Mixes one channel by alpha a; the 127 rounds to nearest instead of down. Source 255 over 100 at
// alpha 105 is (26775 + 15000 + 127) / 255 = 164.
std::uint8_t over(std::uint8_t src, std::uint8_t dst, int a) {
  return static_cast<std::uint8_t>((src * a + dst * (255 - a) + 127) / 255);
}

// Ordinary alpha blending of one colour over one pixel.
void blend_pixel(SDL_Surface* s, int x, int y, Color c) {
  const Color d = get_pixel(s, x, y);
  // An opaque pixel stays opaque: 105 + (255 * 150 + 127) / 255 = 255.
  const int out_a = c.a + (d.a * (255 - c.a) + 127) / 255;
  set_pixel(s, x, y, Color(over(c.r, d.r, c.a), over(c.g, d.g, c.a), over(c.b, d.b, c.a),
                           static_cast<std::uint8_t>(out_a)));
}

// Returns the first path that loads as an RGBA image, or null when none does. A missing, broken or
// empty image only moves the search on.
SurfacePtr load_sprite(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // With an error code the file check reports trouble as false instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) continue;
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded || loaded->w < 1 || loaded->h < 1) continue;  // passed over for the next
    SurfacePtr rgba = to_rgba_surface(loaded.get());
    if (rgba) return rgba;
  }
  return nullptr;
}

// Marks: dark on light colours, light on dark ones (relative luminance).
constexpr Color MARK_DARK(40, 50, 70, 150);
constexpr Color MARK_LIGHT(255, 255, 255, 170);
constexpr double LIGHT_LUMINANCE = 0.3;

// Turns an sRGB channel into linear light, as the luminance weights require.
double linear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The mark alone on a transparent n x n image, centred.
SurfacePtr mark_image(CubeMark mark, int n, Color col) {
  ImageCanvas img(n, n);
  if (!img.valid()) return nullptr;
  const float c = n / 2.0f, u = static_cast<float>(n);
  // Stroke and shapes scale with n. For n = 40 the stroke is 4, and the bar is 22 x 5 at (9, 17).
  const int t = std::max(2, n / 9);  // stroke width
  // Offsets and radius are fractions of the image side, measured from the centre; a dot never
  // shrinks below a radius of 1 pixel.
  const auto dot = [&](float dx, float dy, float r) { img.fill_circle(c + dx * u, c + dy * u, std::max(1.0f, r * u), col); };
  switch (mark) {
    case CubeMark::Bar: {
      const int w = static_cast<int>(0.56 * n), h = std::max(2, t * 4 / 3);
      img.fill_rect({(n - w) / 2, (n - h) / 2, w, h}, col);
      break;
    }
    case CubeMark::Ring: img.outline_circle(c, c, 0.24f * u, t, col); break;
    case CubeMark::Triangle: {
      const std::array<PointF, 3> pts{{{c, c - 0.26f * u}, {c + 0.27f * u, c + 0.2f * u}, {c - 0.27f * u, c + 0.2f * u}}};
      img.fill_polygon(pts, col);
      break;
    }
    case CubeMark::Dot: dot(0, 0, 0.15f); break;
    case CubeMark::TwoDots:
      dot(-0.15f, -0.15f, 0.1f);
      dot(0.15f, 0.15f, 0.1f);
      break;
    case CubeMark::Plus: {
      const int arm = static_cast<int>(0.52 * n);
      img.fill_rect({(n - arm) / 2, (n - t) / 2, arm, t}, col);
      // The two arms overlap in the middle. ImageCanvas replaces pixels by default, so the
      // crossing keeps the same alpha as the arms.
      img.fill_rect({(n - t) / 2, (n - arm) / 2, t, arm}, col);
      break;
    }
    case CubeMark::ThreeDots:
      dot(0, -0.17f, 0.085f);
      dot(-0.17f, 0.13f, 0.085f);
      dot(0.17f, 0.13f, 0.085f);
      break;
    case CubeMark::None: break;
  }
  return img.take_surface();
}

// A scale that is not finite means no squash; others are held between 0.2 and 3.
double safe_scale(double v) { return std::isfinite(v) ? std::clamp(v, MIN_SQUASH, MAX_SQUASH) : 1.0; }

}  // namespace

// In order of preference: load_sprite stops at the first usable one. The second path depends on
// the working directory.
std::vector<std::string> default_cube_sprite_paths() {
  namespace fs = std::filesystem;
  return {(fs::path(ASSETS_DIR()) / "standard_cube.png").string(),
          (fs::path("assets") / "standard_cube.png").string(),
          (fs::path(BASE_DIR()) / "assets" / "standard_cube.png").string()};
}

// Stands in when no sprite loads. The light edges at the top and left and the shaded ones opposite
// stop short of the corners by the radius, so they stay off the rounding.
SurfacePtr generate_procedural_cube(int size) {
  ImageCanvas img(size, size);
  if (!img.valid()) return nullptr;
  const int r = std::max(2, size / 6);
  img.fill_rounded_rect({0, 0, size, size}, r, Color(225, 235, 248));
  const auto fs = [](int v) { return static_cast<float>(v); };
  const Color light(255, 255, 255, 200), shade(160, 180, 205, 150);
  img.line({fs(r), 2}, {fs(size - r), 2}, 2, light);
  img.line({2, fs(r)}, {2, fs(size - r)}, 2, light);
  img.line({fs(r), fs(size - 2)}, {fs(size - r), fs(size - 2)}, 2, shade);
  img.line({fs(size - 2), fs(r)}, {fs(size - 2), fs(size - r)}, 2, shade);
  return img.take_surface();
}

// Works on a copy, so one base serves every letter. size must be the side of base, since the
// highlight is placed by it; below 5 pixels there is no room and the loops do not run.
SurfacePtr create_tinted_cube(SDL_Surface* base, Rgb color, int size) {
  SurfacePtr out = copy_surface(base);
  if (!out) return nullptr;
  for (int y = 0; y < out->h; ++y) {
    for (int x = 0; x < out->w; ++x) {
      const Color p = get_pixel(out.get(), x, y);
      // Brightens first, then multiplies by the piece colour. A channel of 200 with colour 128
      // gives 245 * 128 / 255 = 122; from 210 up the sum is capped at 255 and the result is the
      // piece colour itself.
      const auto tint = [](int v, int c) {
        return static_cast<std::uint8_t>(std::min(255, v + BRIGHTEN) * c / 255);
      };
      set_pixel(out.get(), x, y, Color(tint(p.r, color.r), tint(p.g, color.g), tint(p.b, color.b), p.a));
    }
  }
  // The highlight layer's two lines meet at (2, 2); that pixel is blended once.
  for (int x = 2; x <= size - 3; ++x) blend_pixel(out.get(), x, 2, HIGHLIGHT);
  for (int y = 3; y <= size - 3; ++y) blend_pixel(out.get(), 2, y, HIGHLIGHT);
  return out;
}

CubeMark cube_mark(char shape_name) {
  switch (shape_name) {
    case 'I': return CubeMark::Bar;
    case 'O': return CubeMark::Ring;
    case 'T': return CubeMark::Triangle;
    case 'L': return CubeMark::Dot;
    case 'J': return CubeMark::TwoDots;
    case 'S': return CubeMark::Plus;
    case 'Z': return CubeMark::ThreeDots;
    default: return CubeMark::None;
  }
}

// In colour-blind mode a letter without an entry of its own falls back to its pastel colour.
Rgb piece_color(char shape_name, bool color_blind) {
  if (!color_blind) return pastel_color(shape_name);
  for (const auto& [letter, color] : COLOR_BLIND_COLORS) {
    if (letter == shape_name) return color;
  }
  return pastel_color(shape_name);
}

// Paints the letter's mark into the cube in place. The mark image is square, so a cube that is not
// is left alone.
void draw_cube_mark(SDL_Surface* cube, char shape_name, Rgb color) {
  if (cube == nullptr || cube->w != cube->h) return;
  // The weights add up to 1, so the result runs from 0 to 1. A grey of 128 comes to about 0.22,
  // below the limit, and gets the light mark.
  const double luminance = 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
  const Color col = luminance > LIGHT_LUMINANCE ? MARK_DARK : MARK_LIGHT;
  SurfacePtr mark = mark_image(cube_mark(shape_name), cube->w, col);
  if (!mark) return;
  for (int y = 0; y < cube->h; ++y) {
    for (int x = 0; x < cube->w; ++x) {
      const Color m = get_pixel(mark.get(), x, y);
      const Color d = get_pixel(cube, x, y);
      // Skipping transparent cube pixels keeps the mark inside the cube's outline; the blend below
      // also keeps the cube's own alpha.
      if (m.a == 0 || d.a == 0) continue;
      set_pixel(cube, x, y, Color(over(m.r, d.r, m.a), over(m.g, d.g, m.a), over(m.b, d.b, m.a), d.a));
    }
  }
}

// The angle in tenths of a degree, from 0 to 3600 inclusive: -90 becomes 2700, and 359.97 rounds
// up to 3600, not 0. The cache keys rely on this fitting into 16 bits. An angle that is not finite
// counts as upright.
int rotation_key_tenths(double angle_deg) {
  if (!std::isfinite(angle_deg)) return 0;
  double a = std::fmod(angle_deg, 360.0);
  if (a < 0.0) a += 360.0;
  return static_cast<int>(std::lround(a * 10.0));
}

CubeRenderer::CubeRenderer(Canvas& target, int block_size, int preview_size,
                           std::vector<std::string> sprite_paths)
    : canvas_(target),
      sprite_paths_(std::move(sprite_paths)),
      block_size_(std::clamp(block_size, 1, MAX_CUBE_SIZE)),
      preview_size_(std::clamp(preview_size, 1, MAX_CUBE_SIZE)) {
  // Batching is meant for hardware renderers; on SDL's software renderer draw_cubes draws cube by
  // cube.
  SDL_RendererInfo info{};
  if (target.renderer() != nullptr && SDL_GetRendererInfo(target.renderer(), &info) == 0) {
    batching_ = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
  }
  prepare();
}

// Rebuilds every image for the current sizes and colour mode. The rotation cache has to be emptied
// with the cubes, because its upright entries only borrow their textures.
void CubeRenderer::prepare() {
  tinted_cubes_.clear();
  preview_cubes_.clear();
  rotation_cache_.clear();
  raw_cube_ = load_sprite(sprite_paths_);
  sprite_loaded_ = raw_cube_ != nullptr;
  if (!raw_cube_) raw_cube_ = generate_procedural_cube(PROCEDURAL_CUBE_SIZE);
  // Scaling comes before tinting, so the highlight lines are one pixel wide at the final size
  // rather than scaled with the sprite.
  base_cube_.surface = smooth_scale(raw_cube_.get(), block_size_, block_size_);
  base_cube_.texture = canvas_.make_texture(base_cube_.surface.get(), true);
  SurfacePtr preview_base = smooth_scale(raw_cube_.get(), preview_size_, preview_size_);
  for (const auto& [letter, pastel] : PASTEL_COLORS) {
    const Rgb color = piece_color(letter, color_blind_);
    Tinted t;
    t.surface = create_tinted_cube(base_cube_.surface.get(), color, block_size_);
    Tinted p;
    p.surface = create_tinted_cube(preview_base.get(), color, preview_size_);
    // The marks go into the surfaces before the textures are made from them; later changes to a
    // surface would not show.
    if (color_blind_) {
      draw_cube_mark(t.surface.get(), letter, color);
      draw_cube_mark(p.surface.get(), letter, color);
    }
    t.texture = canvas_.make_texture(t.surface.get(), true);
    tinted_cubes_[letter] = std::move(t);
    p.texture = canvas_.make_texture(p.surface.get(), true);
    preview_cubes_[letter] = std::move(p);
  }
  // Comes last, as it copies the finished tinted surfaces and the base cube.
  build_atlas();
}

// Lays the cubes out in one row, one cell per letter and a last one for the plain base cube. With
// blocks of 40 a cell is 42 wide, so the cube at index 2 starts at x = 2 * 42 + 1 = 85. If the
// sheet cannot be made, atlas_ stays empty and draw_cubes takes the single-cube path.
void CubeRenderer::build_atlas() {
  atlas_.reset();
  atlas_cells_.clear();
  const int cell = block_size_ + 2;
  SurfacePtr sheet = make_rgba_surface(cell * static_cast<int>(PASTEL_COLORS.size() + 1), cell);
  if (!sheet) return;
  int index = 0;
  const auto place = [&](SDL_Surface* cube) {
    if (cube == nullptr) return;
    // Without blending the blit copies colour and alpha unchanged into the transparent sheet.
    // Blending is switched back on afterwards because the surface stays in use.
    SDL_SetSurfaceBlendMode(cube, SDL_BLENDMODE_NONE);
    SDL_Rect at{index * cell + 1, 1, block_size_, block_size_};
    SDL_BlitSurface(cube, nullptr, sheet.get(), &at);
    SDL_SetSurfaceBlendMode(cube, SDL_BLENDMODE_BLEND);
  };
  for (const auto& [letter, color] : PASTEL_COLORS) {
    place(tinted_cubes_[letter].surface.get());
    atlas_cells_[letter] = index++;
  }
  place(base_cube_.surface.get());
  // Key 0 is the plain cube, which draw_cubes takes for letters without a cell.
  atlas_cells_[0] = index;
  // Squashed cubes are scaled smoothly from here like the single-cube images.
  // Each cell keeps a 1-pixel transparent border, so filtering at a cube's edge
  // blends with transparency, never with the neighbouring cube.
  atlas_ = canvas_.make_texture(sheet.get(), true);
}

void CubeRenderer::set_color_blind(bool on) {
  if (on == color_blind_) return;
  color_blind_ = on;
  prepare();
}

// Sizes are cut to whole pixels and raised to at least 16 for blocks and 12 for previews. A
// preview size that cuts to 0, such as 0.9, keeps the current one.
void CubeRenderer::set_block_size(double size, double preview_size) {
  if (!std::isfinite(size) || !std::isfinite(preview_size)) return;
  const int new_size = std::clamp(std::max(MIN_BLOCK_SIZE, static_cast<int>(std::clamp(size, 0.0, 1e6))),
                                  MIN_BLOCK_SIZE, MAX_CUBE_SIZE);
  int new_preview = preview_size_;
  if (static_cast<int>(preview_size) != 0) {
    new_preview = std::clamp(std::max(MIN_PREVIEW_SIZE, static_cast<int>(std::clamp(preview_size, 0.0, 1e6))),
                             MIN_PREVIEW_SIZE, MAX_CUBE_SIZE);
  }
  // Rebuilding reloads the sprite and remakes every texture, so an unchanged size must not trigger
  // it.
  if (new_size == block_size_ && new_preview == preview_size_) return;
  block_size_ = new_size;
  preview_size_ = new_preview;
  prepare();
}

// Never null: an unknown letter gets the plain base cube, whereas tinted_surface returns null for
// it.
const CubeRenderer::Tinted* CubeRenderer::tinted(char shape_name) const {
  auto it = tinted_cubes_.find(shape_name);
  return it != tinted_cubes_.end() ? &it->second : &base_cube_;
}

SDL_Surface* CubeRenderer::tinted_surface(char shape_name) const {
  auto it = tinted_cubes_.find(shape_name);
  return it != tinted_cubes_.end() ? it->second.surface.get() : nullptr;
}

// Only looks, without making an entry. The key must be formed exactly as in get_cube_surface.
bool CubeRenderer::rotation_cached(char shape_name, double angle_deg) const {
  const auto key = (static_cast<std::uint32_t>(static_cast<unsigned char>(shape_name)) << 16) |
                   static_cast<std::uint32_t>(rotation_key_tenths(angle_deg));
  return rotation_cache_.count(key) != 0;
}

// Returns the cube turned by the angle, made on first use. The cache or the prepared cubes own the
// texture, so use it before the next call, which may empty the cache, and do not keep it across a
// rebuild.
SDL_Texture* CubeRenderer::get_cube_surface(char shape_name, double angle_deg) {
  const int tenths = rotation_key_tenths(angle_deg);
  // Letter in the upper half, tenths in the lower: 'T' (84) at 90 degrees is 84 * 65536 + 900 =
  // 5505924.
  const auto key = (static_cast<std::uint32_t>(static_cast<unsigned char>(shape_name)) << 16) |
                   static_cast<std::uint32_t>(tenths);
  if (auto it = rotation_cache_.find(key); it != rotation_cache_.end()) return it->second.image;
  const Tinted* base = tinted(shape_name);
  Rotated entry;
  // Below 0.2 degrees the upright texture is borrowed and owned stays empty, so no copy is made.
  if (tenths < 2) {
    entry.image = base->texture.get();
  } else {
    SurfacePtr turned = rotate_surface(base->surface.get(), tenths / 10.0);
    entry.owned = canvas_.make_texture(turned.get(), true);
    // If turning or uploading fails, the upright cube is shown and cached for this angle.
    entry.image = entry.owned ? entry.owned.get() : base->texture.get();
  }
  // Emptied whole rather than tracked by use, so a lookup stays one map access.
  if (rotation_cache_.size() > ROTATION_CACHE_LIMIT) rotation_cache_.clear();
  return rotation_cache_.emplace(key, std::move(entry)).first->second.image;
}

void CubeRenderer::draw_cube(Canvas& target, char shape_name, SDL_Point center, double angle_deg,
                             int alpha, double scale_x, double scale_y) {
  SDL_Texture* image = get_cube_surface(shape_name, angle_deg);
  if (image == nullptr || alpha <= 0) return;
  int w = 0, h = 0;
  // The size is asked of the texture, as a turned image need not have the block's size.
  SDL_QueryTexture(image, nullptr, nullptr, &w, &h);
  scale_x = safe_scale(scale_x);
  scale_y = safe_scale(scale_y);
  // Scales within SQUASH_BAND of 1 on both axes leave the image at its own size, which avoids
  // resampling for tiny wobbles.
  if (std::fabs(scale_x - 1.0) > SQUASH_BAND || std::fabs(scale_y - 1.0) > SQUASH_BAND) {
    w = std::max(MIN_SQUASHED_SIDE, static_cast<int>(w * scale_x));
    h = std::max(MIN_SQUASHED_SIDE, static_cast<int>(h * scale_y));
  }
  const auto a = static_cast<std::uint8_t>(std::min(alpha, 255));
  target.draw_image(image, ImageDraw{{center.x - floor_half(w), center.y - floor_half(h), w, h}, a, 0.0});
}

// Later cubes in the span cover earlier ones, on either path. The vertex and index buffers are
// members, so their memory is reused from frame to frame.
void CubeRenderer::draw_cubes(Canvas& target, std::span<const CubeDraw> cubes) {
  if (!batching_ || !atlas_ || target.renderer() != canvas_.renderer()) {
    for (const CubeDraw& c : cubes) {
      draw_cube(target, c.shape_name, c.center, c.angle_deg, c.alpha, c.scale_x, c.scale_y);
    }
    return;
  }
  int atlas_w = 0, atlas_h = 0;
  SDL_QueryTexture(atlas_.get(), nullptr, nullptr, &atlas_w, &atlas_h);
  const int cell = block_size_ + 2;
  const double half = block_size_ / 2.0;
  batch_vertices_.clear();
  batch_indices_.clear();
  for (const CubeDraw& c : cubes) {
    if (c.alpha <= 0 || !std::isfinite(c.angle_deg)) continue;
    auto it = atlas_cells_.find(c.shape_name);
    const int index = it != atlas_cells_.end() ? it->second : atlas_cells_[0];
    double sx = safe_scale(c.scale_x), sy = safe_scale(c.scale_y);
    if (std::fabs(sx - 1.0) <= SQUASH_BAND && std::fabs(sy - 1.0) <= SQUASH_BAND) sx = sy = 1.0;
    // The same sizes as the per-cube path: at least 8 pixels a side.
    sx = std::max<double>(MIN_SQUASHED_SIDE, static_cast<int>(block_size_ * sx)) / block_size_;
    // The side is cut to whole pixels and then turned back into a factor. For blocks of 30 at
    // scale 0.2, 6 pixels are raised to 8, giving 8 / 30.
    sy = std::max<double>(MIN_SQUASHED_SIDE, static_cast<int>(block_size_ * sy)) / block_size_;
    // Rounded to the same tenths as the cached images, so switching paths does not shift the
    // angle.
    const double a = rotation_key_tenths(c.angle_deg) / 10.0 * std::numbers::pi / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    // Centre of the image placed as draw_cube places it (top-left = centre minus half, rounded down).
    const double mx = c.center.x - floor_half(block_size_) + half;
    // For blocks of 40 this is the centre itself; for 25 it lies half a pixel further, 25 / 2
    // being cut to 12 while half is 12.5.
    const double my = c.center.y - floor_half(block_size_) + half;
    // The + 1 steps over the cell's transparent border, so the quad covers just the cube.
    const float u0 = static_cast<float>(index * cell + 1) / atlas_w;
    const float u1 = static_cast<float>(index * cell + 1 + block_size_) / atlas_w;
    const float v0 = 1.0f / atlas_h, v1 = static_cast<float>(1 + block_size_) / atlas_h;
    const SDL_Color tint{255, 255, 255, static_cast<Uint8>(std::min(c.alpha, 255))};
    const int first = static_cast<int>(batch_vertices_.size());
    const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int k = 0; k < 4; ++k) {
      // Turned counter-clockwise on screen (y down), then squashed along the screen axes.
      const double x = corners[k][0] * cs + corners[k][1] * sn;
      // At 90 degrees the top right corner (half, -half) moves to (-half, -half), the top left.
      // Squashing follows the turn, as draw_cube stretches the already turned image.
      const double y = -corners[k][0] * sn + corners[k][1] * cs;
      batch_vertices_.push_back(SDL_Vertex{{static_cast<float>(mx + x * sx), static_cast<float>(my + y * sy)},
                                           tint,
                                           {uv[k][0], uv[k][1]}});
    }
    // Two triangles share the diagonal from corner 0 to corner 2; first shifts the indices to this
    // cube's four vertices.
    for (int k : {0, 1, 2, 0, 2, 3}) batch_indices_.push_back(first + k);
  }
  target.draw_textured(atlas_.get(), batch_vertices_, batch_indices_);
}

// Draws the piece from its block offsets, given in blocks from the centre. Each product is cut
// toward zero, so an offset of 1.5 at size 25 is 37 pixels and -1.5 is -37. Letters that name no
// shape draw nothing.
void CubeRenderer::draw_piece_preview(Canvas& target, char shape_name, int center_x, int center_y) {
  if (!is_shape_name(shape_name)) return;
  auto it = preview_cubes_.find(shape_name);
  if (it == preview_cubes_.end() || !it->second.texture) return;
  for (const Vec2& b : shape_definition(shape_name).blocks) {
    const int cx = center_x + static_cast<int>(b.x * preview_size_);
    const int cy = center_y + static_cast<int>(b.y * preview_size_);
    target.draw_image_centered(it->second.texture.get(), cx, cy);
  }
}

}  // namespace wt
