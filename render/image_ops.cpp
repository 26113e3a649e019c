#include "render/image_ops.h"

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

SurfacePtr rotate_surface(SDL_Surface* src, double degrees) {
  SurfacePtr in = to_rgba_surface(src);
  if (!in || !std::isfinite(degrees)) return nullptr;
  const double rad = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  // Bounding box of the turned image; the tiny epsilon keeps 90 degrees exact.
  const int w = static_cast<int>(std::ceil(std::fabs(in->w * c) + std::fabs(in->h * s) - 1e-6));
  const int h = static_cast<int>(std::ceil(std::fabs(in->w * s) + std::fabs(in->h * c) - 1e-6));
  SurfacePtr out = make_rgba_surface(std::max(1, w), std::max(1, h));
  if (!out) return nullptr;
  const double scx = in->w / 2.0, scy = in->h / 2.0;
  const double dcx = out->w / 2.0, dcy = out->h / 2.0;
  for (int y = 0; y < out->h; ++y) {
    for (int x = 0; x < out->w; ++x) {
      // Screen y points down, so a counter-clockwise turn maps the destination
      // offset (dx, dy) back to the source offset below.
      const double dx = x + 0.5 - dcx, dy = y + 0.5 - dcy;
      const double sx = dx * c - dy * s + scx, sy = dx * s + dy * c + scy;
      const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
      if (ix >= 0 && iy >= 0 && ix < in->w && iy < in->h) set_pixel(out.get(), x, y, get_pixel(in.get(), ix, iy));
    }
  }
  return out;
}

}  // namespace wt
