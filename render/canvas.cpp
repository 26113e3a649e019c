/*
 * Draws shapes, images and text through an SDL renderer. Curved shapes, polygons and slanted thick
 * lines become triangle lists in point_scratch_, which render_triangles sends off; rectangles,
 * points and thin lines go to SDL directly. Text textures are cached by font, colour and string,
 * and end_frame has to run once per frame for that cache to age. ImageCanvas points the same
 * drawing at a surface of its own through a software renderer. Without a renderer, draw calls do
 * nothing.
 */
#include "render/canvas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/geometry.h"

namespace wt {
namespace {

constexpr int MAX_WIDTH = 4096;            // thickest line or outline, pixels
constexpr std::uint64_t TEXT_KEEP_FRAMES = 300;  // unused texts live 5 s at 60 frames/s
// Soft because a frame may go past it; end_frame then trims the cache at once.
constexpr std::size_t TEXT_CACHE_SOFT_LIMIT = 1024;

// The size limit matters as much as the NaN test: converting a float beyond int range to int is
// undefined.
bool finite(float v) { return std::isfinite(v) && std::fabs(v) <= 100000.0f; }

SDL_Rect clamp_rect(const SDL_Rect& r) {
  // Keeps sums like x + w inside int range whatever the caller computed.
  auto c = [](int v) { return std::clamp(v, -100000, 100000); };
  // Negative sizes become 0, so callers that must skip empty boxes test the sizes before they
  // clamp.
  return {c(r.x), c(r.y), std::clamp(r.w, 0, 100000), std::clamp(r.h, 0, 100000)};
}

}  // namespace

namespace {
// No renderer or a failed query counts as not software.
bool is_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}
}  // namespace

Canvas::Canvas(SDL_Renderer* renderer) : renderer_(renderer), software_(is_software(renderer)) {}

// Both fields change together, as apply_color and fill_rounded_rect rely on software_ matching the
// renderer. Cached textures are left alone, yet a texture belongs to the renderer that made it;
// take_surface therefore drops them before it switches.
void Canvas::set_renderer(SDL_Renderer* renderer) {
  renderer_ = renderer;
  software_ = is_software(renderer);
}

// Measures whatever is being drawn to: the texture set as render target if there is one, otherwise
// the renderer's output.
int Canvas::width() const {
  int w = 0, h = 0;
  if (renderer_ == nullptr) return 0;
  if (SDL_Texture* target = SDL_GetRenderTarget(renderer_)) {
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
  } else {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return w;
}

// Follows the same choice of target as width(), so the two always describe one surface.
int Canvas::height() const {
  int w = 0, h = 0;
  if (renderer_ == nullptr) return 0;
  if (SDL_Texture* target = SDL_GetRenderTarget(renderer_)) {
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
  } else {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return h;
}

void Canvas::set_clip(std::optional<SDL_Rect> clip) {
  if (renderer_ == nullptr) return;
  if (clip) {
    const SDL_Rect r = clamp_rect(*clip);
    SDL_RenderSetClipRect(renderer_, &r);
  } else {
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
}

void Canvas::apply_color(Color c) {
  // An opaque colour blends to itself, so the software renderer writes it
  // directly and fills at memory speed instead of blending each pixel.
  const bool blend = mode_ == WriteMode::blend && (c.a < 255 || !software_);
  // SDL keeps both as renderer state and clear() changes the colour too, so they are set before
  // each draw. In replace mode the colour overwrites the pixel, alpha included.
  SDL_SetRenderDrawBlendMode(renderer_, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
}

// The common exit for all triangle shapes. One undrawable coordinate drops the whole batch, so
// callers need not test their computed points.
void Canvas::render_triangles(std::span<const PointF> vertices, Color c) {
  if (renderer_ == nullptr || vertices.size() < 3 || !geometry::drawable(vertices)) return;
  apply_color(c);
  vertex_scratch_.clear();
  vertex_scratch_.reserve(vertices.size());
  const SDL_Color col{c.r, c.g, c.b, c.a};
  // Leftover vertices that make no full triangle are cut: 8 become 6.
  const std::size_t n = vertices.size() - vertices.size() % 3;
  for (std::size_t i = 0; i < n; ++i) {
    vertex_scratch_.push_back(SDL_Vertex{{vertices[i].x, vertices[i].y}, col, {0.0f, 0.0f}});
  }
  SDL_RenderGeometry(renderer_, nullptr, vertex_scratch_.data(), static_cast<int>(n), nullptr, 0);
}

void Canvas::clear(Color c) {
  if (renderer_ == nullptr) return;
  // The blend mode does not apply to a clear, and neither does the clip rectangle: the whole
  // target takes this colour.
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
}

void Canvas::fill_rect(const SDL_Rect& rect, Color c) {
  if (renderer_ == nullptr || rect.w <= 0 || rect.h <= 0) return;
  apply_color(c);
  const SDL_Rect r = clamp_rect(rect);
  SDL_RenderFillRect(renderer_, &r);
}

void Canvas::fill_rounded_rect(const SDL_Rect& rect, int radius, Color c) {
  if (rect.w <= 0 || rect.h <= 0) return;
  const SDL_Rect r = clamp_rect(rect);
  // At most half the shorter side, so corners never overlap: a 100 by 30 box with radius 40 gets
  // 15.
  const int rad = std::clamp(radius, 0, std::min(r.w, r.h) / 2);
  if (rad <= 0) return fill_rect(r, c);
  const int n = geometry::segments_for_radius(rad);
  const auto path = geometry::rounded_rect_path(r.x, r.y, r.w, r.h, rad, n);
  // The scratch list is shared by the shapes, so each clears it before use. The fill_rect calls
  // below do not touch it.
  point_scratch_.clear();
  if (!software_) {
    // A rounded rectangle is convex: one fan from a corner point, one draw call.
    geometry::fan(path, point_scratch_);
    return render_triangles(point_scratch_, c);
  }
  // Three rectangles and a small fan in each corner: the software rasteriser
  // walks the bounding box of every triangle, so the long thin triangles of one
  // fan over a whole card cost it several milliseconds per HUD. The parts meet
  // on whole-pixel lines, so none is drawn twice.
  fill_rect({r.x, r.y + rad, r.w, r.h - 2 * rad}, c);
  // For a 100 by 40 box with radius 10 the middle band is 100 by 20 and the top and bottom bands
  // are 80 by 10, which leaves four 10 by 10 corners for the fans.
  fill_rect({r.x + rad, r.y, r.w - 2 * rad, rad}, c);
  fill_rect({r.x + rad, r.y + r.h - rad, r.w - 2 * rad, rad}, c);
  const PointF centres[4] = {{static_cast<float>(r.x + rad), static_cast<float>(r.y + rad)},
                             {static_cast<float>(r.x + r.w - rad), static_cast<float>(r.y + rad)},
                             {static_cast<float>(r.x + r.w - rad), static_cast<float>(r.y + r.h - rad)},
                             {static_cast<float>(r.x + rad), static_cast<float>(r.y + r.h - rad)}};
  for (std::size_t corner = 0; corner < 4; ++corner) {
    // The path holds n + 1 points per corner, in the order of centres. With n = 4, corner 2 starts
    // at point 10 and its four triangles use points 10 to 14.
    const std::size_t first = corner * static_cast<std::size_t>(n + 1);
    for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i) {
      point_scratch_.insert(point_scratch_.end(), {centres[corner], path[i], path[i + 1]});
    }
  }
  render_triangles(point_scratch_, c);
}

void Canvas::outline_rounded_rect(const SDL_Rect& rect, int radius, int width, Color c) {
  if (rect.w <= 0 || rect.h <= 0 || width <= 0) return;
  const SDL_Rect r = clamp_rect(rect);
  const int w = std::min(width, MAX_WIDTH);
  // Borders that meet in the middle leave no hole: a 20 by 10 box with width 5 is simply filled.
  if (2 * w >= std::min(r.w, r.h)) return fill_rounded_rect(r, radius, c);
  const int rad = std::clamp(radius, 0, std::min(r.w, r.h) / 2);
  const int n = geometry::segments_for_radius(std::max(rad, 1));
  // Same point count and angles on both paths, so the band between them is even.
  const auto outer = geometry::rounded_rect_path(r.x, r.y, r.w, r.h, rad, n);
  // Taking the width off the radius as well keeps the band equally thick around the corners.
  auto inner = geometry::rounded_rect_path(r.x + w, r.y + w, r.w - 2 * w, r.h - 2 * w,
                                           std::max(0, rad - w), n);
  if (inner.size() != outer.size()) {
    // Inner corners are sharp: repeat each corner point so the paths pair up.
    std::vector<PointF> expanded;
    // Happens when the width uses up the radius, as with radius 3 and width 5. Each sharp corner
    // then pairs with all n + 1 points of the outer arc.
    for (const PointF& p : inner) expanded.insert(expanded.end(), static_cast<std::size_t>(n + 1), p);
    inner = std::move(expanded);
  }
  point_scratch_.clear();
  geometry::strip(outer, inner, true, point_scratch_);
  render_triangles(point_scratch_, c);
}

void Canvas::point(int x, int y, Color c) {
  if (renderer_ == nullptr) return;
  apply_color(c);
  SDL_RenderDrawPoint(renderer_, x, y);
}

void Canvas::points(std::span<const SDL_Point> pts, Color c) {
  if (renderer_ == nullptr || pts.empty()) return;
  apply_color(c);
  SDL_RenderDrawPoints(renderer_, pts.data(), static_cast<int>(pts.size()));
}

void Canvas::line(PointF a, PointF b, int width, Color c) {
  if (renderer_ == nullptr || width <= 0 || !finite(a.x) || !finite(a.y) || !finite(b.x) ||
      !finite(b.y)) {
    return;
  }
  width = std::min(width, MAX_WIDTH);
  if (width == 1) {
    apply_color(c);
    // Floor, not a plain cast, which rounds towards zero: -0.5 belongs to pixel -1, while a cast
    // would move it to pixel 0.
    SDL_RenderDrawLine(renderer_, static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                       static_cast<int>(std::floor(b.x)), static_cast<int>(std::floor(b.y)));
    return;
  }
  // A thick line covers `width` pixel rows (or columns) around it: for width w
  // from w / 2 before the line's pixel up to the rest after it.
  const int before = width / 2;
  // Straight lines become exact rectangles that include both end pixels. From (10, 20) to (30, 20)
  // with width 4 this fills x 10 to 30 and y 18 to 21.
  if (a.y == b.y || a.x == b.x) {
    const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x)));
    const int x1 = static_cast<int>(std::floor(std::max(a.x, b.x)));
    const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y)));
    const int y1 = static_cast<int>(std::floor(std::max(a.y, b.y)));
    if (a.y == b.y) return fill_rect({x0, y0 - before, x1 - x0 + 1, width}, c);
    return fill_rect({x0 - before, y0, width, y1 - y0 + 1}, c);
  }
  // Makes slanted lines cover the same pixels as straight ones. Width 3 at pixel 20 is centred on
  // 20.5 and spans 19 to 22, so rows 19, 20 and 21; an even width is centred on the pixel's edge.
  const float centre = width % 2 == 1 ? 0.5f : 0.0f;
  point_scratch_.clear();
  geometry::thick_segment({a.x + centre, a.y + centre}, {b.x + centre, b.y + centre}, width,
                          point_scratch_);
  render_triangles(point_scratch_, c);
}

void Canvas::polyline(std::span<const PointF> pts, int width, Color c, bool closed) {
  if (pts.size() < 2) return;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) line(pts[i], pts[i + 1], width, c);
  // With only two points the closing segment would be the first one drawn again.
  if (closed && pts.size() > 2) line(pts.back(), pts.front(), width, c);
}

void Canvas::fill_circle(float cx, float cy, float radius, Color c) {
  // Written as a negated comparison so that NaN is turned away too.
  if (!(radius > 0.0f) || !finite(radius)) return;
  // The centre names a pixel, and half a pixel more is that pixel's middle.
  const auto path = geometry::ellipse_path(cx + 0.5, cy + 0.5, radius, radius, 0.0, 2.0 * std::numbers::pi,
                                           4 * geometry::segments_for_radius(radius) + 1);
  point_scratch_.clear();
  geometry::fan(path, point_scratch_);
  render_triangles(point_scratch_, c);
}

void Canvas::outline_circle(float cx, float cy, float radius, int width, Color c) {
  if (!(radius > 0.0f) || !finite(radius) || width <= 0) return;
  // A ring this thick has no hole left, and the inner radius would be zero or negative.
  if (static_cast<float>(width) >= radius) return fill_circle(cx, cy, radius, c);
  const int n = 4 * geometry::segments_for_radius(radius) + 1;
  const auto outer = geometry::ellipse_path(cx + 0.5, cy + 0.5, radius, radius, 0.0, 2.0 * std::numbers::pi, n);
  // Uses the same number of points and the same angles as the outer path, so the strip joins
  // matching points.
  const auto inner = geometry::ellipse_path(cx + 0.5, cy + 0.5, radius - width, radius - width,
                                            0.0, 2.0 * std::numbers::pi, n);
  point_scratch_.clear();
  geometry::strip(outer, inner, false, point_scratch_);
  render_triangles(point_scratch_, c);
}

void Canvas::fill_ellipse(const SDL_Rect& box, Color c) {
  if (box.w <= 0 || box.h <= 0) return;
  const SDL_Rect b = clamp_rect(box);
  // The box gives edges, not a centre pixel, so half its size leads to the middle and no extra
  // half pixel is added.
  const double rx = b.w / 2.0, ry = b.h / 2.0;
  const auto path = geometry::ellipse_path(b.x + rx, b.y + ry, rx, ry, 0.0, 2.0 * std::numbers::pi,
                                           4 * geometry::segments_for_radius(std::max(rx, ry)) + 1);
  point_scratch_.clear();
  geometry::fan(path, point_scratch_);
  render_triangles(point_scratch_, c);
}

void Canvas::outline_ellipse(const SDL_Rect& box, int width, Color c) {
  arc(box, 0.0, 2.0 * std::numbers::pi, width, c);
}

void Canvas::arc(const SDL_Rect& box, double start_rad, double stop_rad, int width, Color c) {
  if (box.w <= 0 || box.h <= 0 || width <= 0 || !std::isfinite(start_rad) ||
      !std::isfinite(stop_rad)) {
    return;
  }
  const SDL_Rect b = clamp_rect(box);
  // Only a full turn may turn into a filled ellipse; a thick partial arc must stay a sector and
  // goes on below.
  if (2 * width >= std::min(b.w, b.h) && stop_rad - start_rad >= 2.0 * std::numbers::pi) return fill_ellipse(b, c);
  // Adds as many whole turns as bring the stop past the start. From 5 to 1 one turn is added, so
  // the arc ends at about 7.28 and spans about 2.28.
  if (stop_rad < start_rad) stop_rad += 2.0 * std::numbers::pi * std::ceil((start_rad - stop_rad) / (2.0 * std::numbers::pi));
  // More than one turn would paint the same ring again, which shows with a translucent colour.
  stop_rad = std::min(stop_rad, start_rad + 2.0 * std::numbers::pi);
  const double rx = b.w / 2.0, ry = b.h / 2.0;
  // Capped so that the inner radii never drop below 0.
  const double w = std::min<double>(width, std::min(rx, ry));
  const double span = stop_rad - start_rad;
  // The number of points follows the angle: with 8 segments per quarter, an arc from 0 to a
  // quarter turn gets 8 + 2 = 10. At least two are needed to form a band.
  const int n = std::max(2, static_cast<int>(4 * geometry::segments_for_radius(std::max(rx, ry)) *
                                             span / (2.0 * std::numbers::pi)) + 2);
  const auto outer = geometry::ellipse_path(b.x + rx, b.y + ry, rx, ry, start_rad, stop_rad, n);
  const auto inner =
      geometry::ellipse_path(b.x + rx, b.y + ry, rx - w, ry - w, start_rad, stop_rad, n);
  point_scratch_.clear();
  geometry::strip(outer, inner, false, point_scratch_);
  render_triangles(point_scratch_, c);
}

void Canvas::fill_polygon(std::span<const PointF> pts, Color c) {
  // render_triangles tests its input as well, but triangulate sees these points first. The upper
  // limit bounds the work for one polygon.
  if (pts.size() < 3 || pts.size() > 4096 || !geometry::drawable(pts)) return;
  point_scratch_.clear();
  geometry::triangulate(pts, point_scratch_);
  render_triangles(point_scratch_, c);
}

void Canvas::fill_triangles(std::span<const PointF> vertices, Color c) {
  render_triangles(vertices, c);
}

// The pixels are copied into the texture, so the surface stays the caller's to free. A failure
// gives null.
TexturePtr Canvas::make_texture(SDL_Surface* surface, bool smooth) {
  if (renderer_ == nullptr || surface == nullptr) return nullptr;
  TexturePtr t(SDL_CreateTextureFromSurface(renderer_, surface));
  if (t) {
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.get(), smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  return t;
}

void Canvas::draw_image(SDL_Texture* image, int x, int y, std::uint8_t alpha) {
  if (image == nullptr) return;
  int w = 0, h = 0;
  SDL_QueryTexture(image, nullptr, nullptr, &w, &h);
  draw_image(image, ImageDraw{{x, y, w, h}, alpha, 0.0});
}

void Canvas::draw_image(SDL_Texture* image, const ImageDraw& how) {
  if (renderer_ == nullptr || image == nullptr || how.dst.w <= 0 || how.dst.h <= 0 ||
      how.alpha == 0 || !std::isfinite(how.angle_deg)) {
    return;
  }
  const SDL_Rect dst = clamp_rect(how.dst);
  // The alpha setting belongs to the texture, not to this draw, and cached textures are shared. It
  // is put back to 255 below; otherwise a later opaque draw, which skips this step, would come out
  // faint.
  if (how.alpha != 255) SDL_SetTextureAlphaMod(image, how.alpha);
  // Angles this close to 0 take the plain copy, without a rotation.
  if (std::fabs(how.angle_deg) > 1e-9) {
    // SDL turns clockwise; the game counts angles counter-clockwise.
    SDL_RenderCopyEx(renderer_, image, nullptr, &dst, -how.angle_deg, nullptr, SDL_FLIP_NONE);
  } else {
    SDL_RenderCopy(renderer_, image, nullptr, &dst);
  }
  if (how.alpha != 255) SDL_SetTextureAlphaMod(image, 255);
}

void Canvas::draw_image_centered(SDL_Texture* image, int cx, int cy, std::uint8_t alpha) {
  if (image == nullptr) return;
  int w = 0, h = 0;
  SDL_QueryTexture(image, nullptr, nullptr, &w, &h);
  draw_image(image, ImageDraw{{cx - floor_half(w), cy - floor_half(h), w, h}, alpha, 0.0});
}

void Canvas::draw_textured(SDL_Texture* image, std::span<const SDL_Vertex> vertices,
                           std::span<const int> indices) {
  if (renderer_ == nullptr || image == nullptr || vertices.empty() || indices.size() < 3) return;
  // One bad position drops the whole mesh, since its triangles share vertices.
  for (const SDL_Vertex& v : vertices) {
    if (!finite(v.position.x) || !finite(v.position.y)) return;
  }
  SDL_RenderGeometry(renderer_, image, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size() - indices.size() % 3));
}

// The canvas keeps ownership, so callers must not free the result. Null means nothing is kept
// under this key.
SDL_Texture* Canvas::find_image(const std::string& key) const {
  auto it = kept_images_.find(key);
  return it != kept_images_.end() ? it->second.get() : nullptr;
}

// Takes ownership. Keeping a second image under a key replaces the first, so pointers handed out
// earlier for that key must no longer be used. A null image changes nothing and leaves an earlier
// one in place.
SDL_Texture* Canvas::keep_image(const std::string& key, TexturePtr image) {
  if (!image) return nullptr;
  auto& slot = kept_images_[key];
  slot = std::move(image);
  return slot.get();
}

SDL_Texture* Canvas::text_texture(const Font& font, std::string_view text, Color color,
                                  TextSize* size) {
  // Zeroed first, so every early return reports an empty size.
  if (size != nullptr) *size = {};
  if (renderer_ == nullptr || text.empty() || !font.valid()) return nullptr;
  // The key is the font id, three raw colour bytes and the text. The colour part has a fixed
  // length, so a byte that happens to equal '|' cannot make two keys alike. Alpha is left out:
  // texts are rendered opaque and faded when drawn, so a fade reuses one texture.
  std::string key = std::to_string(font.id());
  key += '|';
  key += static_cast<char>(color.r);
  key += static_cast<char>(color.g);
  key += static_cast<char>(color.b);
  key += '|';
  key.append(text);
  auto it = text_cache_.find(key);
  if (it == text_cache_.end()) {
    SurfacePtr surf = font.render(text, SDL_Color{color.r, color.g, color.b, 255});
    if (!surf) return nullptr;
    CachedText entry;
    entry.texture = make_texture(surf.get());
    entry.size = {surf->w, surf->h};
    // Failures are not stored, so the next call tries again.
    if (!entry.texture) return nullptr;
    it = text_cache_.emplace(std::move(key), std::move(entry)).first;
  }
  // Updated on hits as well as on new entries, because end_frame judges age by it. The returned
  // pointer is good only until the entry is dropped, so it should not be held across frames.
  it->second.last_used = frame_;
  if (size != nullptr) *size = it->second.size;
  return it->second.texture.get();
}

// The size comes back even when alpha is 0 and nothing is drawn, so callers can lay out around
// invisible text.
TextSize Canvas::draw_text(const Font& font, std::string_view text, Color color, int x, int y) {
  TextSize size;
  SDL_Texture* t = text_texture(font, text, color, &size);
  if (t != nullptr) draw_image(t, ImageDraw{{x, y, size.w, size.h}, color.a, 0.0});
  return size;
}

TextSize Canvas::draw_text_centered(const Font& font, std::string_view text, Color color, int cx,
                                    int cy) {
  TextSize size;
  SDL_Texture* t = text_texture(font, text, color, &size);
  if (t != nullptr) {
    draw_image(t, ImageDraw{{cx - floor_half(size.w), cy - floor_half(size.h), size.w, size.h}, color.a, 0.0});
  }
  return size;
}

// The size returned is that of the shortened text, which also has its own cache entry.
TextSize Canvas::draw_text_within(const Font& font, std::string_view text, Color color, int x, int y,
                                  int max_width) {
  return draw_text(font, ellipsize(font, text, max_width), color, x, y);
}

TextSize Canvas::draw_text_centered_within(const Font& font, std::string_view text, Color color, int cx, int cy,
                                           int max_width) {
  return draw_text_centered(font, ellipsize(font, text, max_width), color, cx, cy);
}

Color Canvas::read_pixel(int x, int y) const {
  if (renderer_ == nullptr) return {};
  Uint32 px = 0;
  const SDL_Rect r{x, y, 1, 1};
  if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return {};
  // Alpha is in the top byte and each cast keeps the low eight bits: 0xFF336699 gives red 0x33,
  // green 0x66, blue 0x99 and alpha 0xFF.
  return Color(static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8),
               static_cast<std::uint8_t>(px), static_cast<std::uint8_t>(px >> 24));
}

SurfacePtr Canvas::read_surface() const {
  const int w = width(), h = height();
  SurfacePtr s = make_rgba_surface(w, h);
  if (!s) return nullptr;
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
    return nullptr;
  }
  return s;
}

bool Canvas::save_png(const std::string& path) const {
  SurfacePtr s = read_surface();
  // False covers both a failed read and a failed write.
  return s && IMG_SavePNG(s.get(), path.c_str()) == 0;
}

void Canvas::end_frame() {
  ++frame_;
  const bool over = text_cache_.size() > TEXT_CACHE_SOFT_LIMIT;
  // A sweep walks the whole cache, so it normally runs on every 60th frame only.
  if (!over && frame_ % 60 != 0) return;
  const std::uint64_t keep = over ? 1 : TEXT_KEEP_FRAMES;
  // At frame 600 a text last used in frame 299 goes and one from frame 300 stays. Over the limit
  // only texts from frame 599 stay, the frame that has just ended.
  std::erase_if(text_cache_, [&](const auto& kv) { return kv.second.last_used + keep < frame_; });
}

// The base class is built before the surface exists, so it starts without a renderer and gets one
// below. If either step fails the renderer stays null and drawing does nothing.
ImageCanvas::ImageCanvas(int w, int h) : Canvas(nullptr), surface_(make_rgba_surface(w, h)) {
  if (surface_) own_renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
  set_renderer(own_renderer_.get());
  // Colours land with their own alpha, so translucent pixels stay translucent in the finished
  // image.
  set_write_mode(WriteMode::replace);
}

// The members, own_renderer_ among them, are destroyed before the base class that holds the
// caches. The textures must go first, while their renderer still exists.
ImageCanvas::~ImageCanvas() { drop_textures(); }

SDL_Surface* ImageCanvas::surface() {
  if (renderer() != nullptr) SDL_RenderFlush(renderer());  // drawing is queued until then
  return surface_.get();
}

// The order matters: finish queued drawing, free the textures while their renderer lives, detach
// and destroy the renderer, and only then give away the surface it draws into. Afterwards the
// canvas is empty and draws nothing.
SurfacePtr ImageCanvas::take_surface() {
  if (renderer() != nullptr) SDL_RenderFlush(renderer());
  drop_textures();
  set_renderer(nullptr);
  own_renderer_.reset();
  return std::move(surface_);
}

}  // namespace wt
