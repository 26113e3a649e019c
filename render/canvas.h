// The one drawing layer of the game. A Canvas draws through an SDL_Renderer:
// the window's renderer for frames, or a software renderer on a surface for
// images that are built once (ImageCanvas) and then kept as textures.
//
// Filled shapes are triangles for SDL_RenderGeometry, so a frame costs draw
// calls rather than per-pixel CPU work. Coordinates are window pixels; a pixel
// (x, y) covers the square [x, x + 1) x [y, y + 1), so shapes given in whole
// pixels cover exactly the pixels a pixel-by-pixel drawing would set. Nothing
// here is antialiased. Lengths and counts are clamped, and non-finite numbers
// draw nothing: no input can stop a frame.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/config.h"
#include "display/sdl_handles.h"
#include "render/fonts.h"

namespace wt {

// Half a length rounded down, also for negative values (as a floored division):
// the offset that centres a size of that many pixels on a point.
constexpr int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// A world or window coordinate as a whole pixel, clamped to a million; a value
// that is not a number lands far off screen.
inline int to_pixel(double v) {
  if (!std::isfinite(v)) return -1000000;
  return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr Color() = default;
  constexpr Color(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
      : r(r_), g(g_), b(b_), a(a_) {}
  constexpr Color(Rgb c, std::uint8_t alpha = 255) : r(c.r), g(c.g), b(c.b), a(alpha) {}  // NOLINT
  constexpr bool operator==(const Color&) const = default;
};

struct PointF {
  float x = 0.0f, y = 0.0f;
};

// How shapes meet the pixels already there.
enum class WriteMode {
  blend,    // ordinary alpha blending (frames)
  replace,  // colour and alpha written as given (building images pixel by pixel)
};

// How an image is drawn: the destination rectangle (its size scales the image),
// whole-image alpha multiplied into the per-pixel alpha, and an optional turn in
// degrees counter-clockwise about the rectangle's centre.
struct ImageDraw {
  SDL_Rect dst{0, 0, 0, 0};
  std::uint8_t alpha = 255;
  double angle_deg = 0.0;
};

class Canvas {
 public:
  // Non-owning: the renderer must outlive the canvas.
  explicit Canvas(SDL_Renderer* renderer);
  virtual ~Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  // Size of what is drawn on (the window, or the current target texture), pixels.
  int width() const;
  int height() const;

  void set_write_mode(WriteMode mode) { mode_ = mode; }
  WriteMode write_mode() const { return mode_; }

  // Clip rectangle for everything drawn afterwards; nullopt removes it.
  void set_clip(std::optional<SDL_Rect> clip);

  // --- shapes -------------------------------------------------------------
  void clear(Color color);
  void fill_rect(const SDL_Rect& rect, Color color);
  void fill_rounded_rect(const SDL_Rect& rect, int radius, Color color);
  // Outline lying inside the rectangle, `width` pixels thick.
  void outline_rounded_rect(const SDL_Rect& rect, int radius, int width, Color color);
  void point(int x, int y, Color color);
  void points(std::span<const SDL_Point> pts, Color color);
  // A line between pixel centres, `width` pixels thick (1: a thin exact line).
  void line(PointF a, PointF b, int width, Color color);
  // Connected lines through the points; closed joins the last to the first.
  void polyline(std::span<const PointF> pts, int width, Color color, bool closed = false);
  // Disc around the centre of pixel (cx, cy), radius in pixels.
  void fill_circle(float cx, float cy, float radius, Color color);
  void outline_circle(float cx, float cy, float radius, int width, Color color);
  // Ellipse inscribed in the box.
  void fill_ellipse(const SDL_Rect& box, Color color);
  void outline_ellipse(const SDL_Rect& box, int width, Color color);
  // Part of the ellipse outline inscribed in the box, from start to stop in
  // radians, counted counter-clockwise on screen from the rightward axis.
  void arc(const SDL_Rect& box, double start_rad, double stop_rad, int width, Color color);
  // Any simple polygon, convex or not (points in pixel coordinates).
  void fill_polygon(std::span<const PointF> pts, Color color);
  // Raw triangles (three vertices each), for callers that batch their own shapes.
  void fill_triangles(std::span<const PointF> vertices, Color color);

  // --- images -------------------------------------------------------------
  // A texture of this canvas's renderer made from the surface (alpha blending
  // on; smooth = filtered when scaled). Empty on failure.
  TexturePtr make_texture(SDL_Surface* surface, bool smooth = false);
  // Draws with its own size, top-left corner at (x, y).
  void draw_image(SDL_Texture* image, int x, int y, std::uint8_t alpha = 255);
  void draw_image(SDL_Texture* image, const ImageDraw& how);
  // Draws the image with its centre at (cx, cy); the top-left corner is the
  // centre minus half the size, halves rounded down.
  void draw_image_centered(SDL_Texture* image, int cx, int cy, std::uint8_t alpha = 255);
  // Textured triangles in one draw call (vertices indexed by `indices`, three
  // per triangle): many small images of one texture at the cost of one.
  void draw_textured(SDL_Texture* image, std::span<const SDL_Vertex> vertices,
                     std::span<const int> indices);

  // Long-lived images of other drawing parts, by key (icon textures); they
  // belong to this canvas's renderer and die with the canvas.
  SDL_Texture* find_image(const std::string& key) const;
  SDL_Texture* keep_image(const std::string& key, TexturePtr image);

  // --- text ---------------------------------------------------------------
  // Draws antialiased text with its top-left corner at (x, y) and returns its
  // size. An empty text or an empty font draws nothing and returns 0 x 0.
  // Rendered texts are cached by font, colour and text for a few seconds.
  TextSize draw_text(const Font& font, std::string_view text, Color color, int x, int y);
  // As draw_text, centred on (cx, cy) (top-left = centre minus half, rounded down).
  TextSize draw_text_centered(const Font& font, std::string_view text, Color color, int cx, int cy);
  // As draw_text and draw_text_centered, for a text that must stay within
  // max_width pixels: a wider one is cut and ends in "…" (ellipsize).
  TextSize draw_text_within(const Font& font, std::string_view text, Color color, int x, int y, int max_width);
  TextSize draw_text_centered_within(const Font& font, std::string_view text, Color color, int cx, int cy,
                                     int max_width);
  // The cached texture of a text (alpha of `color` is applied when drawn); null
  // for an empty text or font.
  SDL_Texture* text_texture(const Font& font, std::string_view text, Color color, TextSize* size);

  // --- reading back -------------------------------------------------------
  // One pixel of what has been drawn so far (the frame not yet presented).
  Color read_pixel(int x, int y) const;
  // The whole drawing as a new surface; empty on failure.
  SurfacePtr read_surface() const;
  bool save_png(const std::string& path) const;

  // Called once per shown frame (the frame runner does it): ages the text cache.
  void end_frame();
  std::size_t text_cache_size() const { return text_cache_.size(); }

 protected:
  void set_renderer(SDL_Renderer* renderer);
  // Textures die with their renderer: an owner of the renderer empties this first.
  void drop_textures() {
    text_cache_.clear();
    kept_images_.clear();
  }

 private:
  struct CachedText {
    TexturePtr texture;
    TextSize size;
    std::uint64_t last_used = 0;
  };
  void apply_color(Color color);
  void render_triangles(std::span<const PointF> vertices, Color color);

  SDL_Renderer* renderer_;
  // SDL's own rasteriser: it fills plain rectangles far faster than triangles,
  // while a GL renderer prefers few draw calls and no blend-mode changes.
  bool software_ = false;
  WriteMode mode_ = WriteMode::blend;
  std::vector<SDL_Vertex> vertex_scratch_;
  std::vector<PointF> point_scratch_;
  std::unordered_map<std::string, CachedText> text_cache_;
  std::unordered_map<std::string, TexturePtr> kept_images_;
  std::uint64_t frame_ = 0;
};

// An image built pixel by pixel: a transparent RGBA surface with a software
// renderer on it. Draws in replace mode by default, so overlapping shapes keep
// the alpha they were drawn with.
class ImageCanvas : public Canvas {
 public:
  ImageCanvas(int w, int h);
  ~ImageCanvas() override;
  bool valid() const { return surface_ != nullptr && renderer() != nullptr; }
  // The surface with everything drawn so far.
  SDL_Surface* surface();
  // Hands the finished surface over; the canvas is empty afterwards.
  SurfacePtr take_surface();

 private:
  SurfacePtr surface_;
  RendererPtr own_renderer_;
};

}  // namespace wt
