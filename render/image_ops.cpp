#include "render/image_ops.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wt {

Color get_pixel(SDL_Surface* s, int x, int y) {
  if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return Color(0, 0, 0, 0);
  const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
  return Color(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
               static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24));
}

void set_pixel(SDL_Surface* s, int x, int y, Color c) {
  if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return;
  reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
      (Uint32{c.a} << 24) | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
}

SurfacePtr copy_surface(SDL_Surface* src) { return to_rgba_surface(src); }

namespace {

// An interval of destination columns x, narrowed to where a source coordinate
// `slope * x + offset` lies in [0, limit).
struct Span {
  double low, high;
  void keep_inside(double slope, double offset, double limit) {
    if (std::fabs(slope) < 1e-9) {
      if (offset < -1.0 || offset > limit + 1.0) high = low - 1.0;  // the whole row is outside
      return;
    }
    const double a = (0.0 - offset) / slope, b = (limit - offset) / slope;
    low = std::max(low, std::min(a, b));
    high = std::min(high, std::max(a, b));
  }
};

}  // namespace

SurfacePtr rotate_surface(SDL_Surface* src, double degrees) {
  if (src == nullptr || !std::isfinite(degrees)) return nullptr;
  // Our cube images are ARGB8888 already; anything else is converted first.
  SurfacePtr converted;
  SDL_Surface* in = src;
  if (src->format->format != SDL_PIXELFORMAT_ARGB8888) {
    converted = to_rgba_surface(src);
    in = converted.get();
  }
  if (in == nullptr) return nullptr;
  const double rad = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  // Bounding box of the turned image; the tiny epsilon keeps 90 degrees exact.
  const int w = static_cast<int>(std::ceil(std::fabs(in->w * c) + std::fabs(in->h * s) - 1e-6));
  const int h = static_cast<int>(std::ceil(std::fabs(in->w * s) + std::fabs(in->h * c) - 1e-6));
  SurfacePtr out = make_rgba_surface(std::max(1, w), std::max(1, h));
  if (!out || SDL_LockSurface(in) != 0) return nullptr;
  // A turned cube is built whenever the battle shows a new angle (hundreds per
  // frame against a large opponent tower), so the loop reads and writes the
  // rows directly; the arithmetic per pixel is that of the plain formula.
  const double scx = in->w / 2.0, scy = in->h / 2.0;
  const double dcx = out->w / 2.0, dcy = out->h / 2.0;
  const double in_w = in->w, in_h = in->h, width = out->w;
  const auto* in_pixels = static_cast<const Uint8*>(in->pixels);
  for (int y = 0; y < out->h; ++y) {
    // Screen y points down, so a counter-clockwise turn maps the destination
    // offset (dx, dy) back to the source offset (sx, sy) below.
    const double dy = y + 0.5 - dcy;
    const double dy_s = dy * s, dy_c = dy * c;
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
    // Only the columns where the turned image can lie (a pixel of margin on
    // each side) are looked at; the corners of the box stay transparent.
    Span columns{0.0, width};
    columns.keep_inside(c, scx - dy_s - dcx * c + 0.5 * c, in_w);
    columns.keep_inside(s, scy + dy_c - dcx * s + 0.5 * s, in_h);
    const int first = static_cast<int>(std::clamp(std::floor(columns.low) - 1.0, 0.0, width));
    const int last = static_cast<int>(std::clamp(std::ceil(columns.high) + 2.0, 0.0, width));
    for (int x = first; x < last; ++x) {
      const double dx = x + 0.5 - dcx;
      const double sx = dx * c - dy_s + scx, sy = dx * s + dy_c + scy;
      // Inside the source exactly when floor(sx), floor(sy) index a pixel.
      if (!(sx >= 0.0 && sy >= 0.0 && sx < in_w && sy < in_h)) continue;
      const auto* src_row = reinterpret_cast<const Uint32*>(in_pixels + static_cast<int>(sy) * in->pitch);
      row[x] = src_row[static_cast<int>(sx)];
    }
  }
  SDL_UnlockSurface(in);
  return out;
}

}  // namespace wt
