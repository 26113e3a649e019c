/*
 * Resamples a surface into a new one of another size. The source is first converted to ARGB8888
 * and unpacked into a float array with alpha multiplied in, so both filters can blend neighbours
 * by plain weighted sums. Each destination pixel is then computed independently from that array,
 * by area or by interpolation, and pack divides the alpha out again. The caller's surface is only
 * read for the conversion, and the result belongs to the caller.
 */
#include "display/image_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wt {
namespace {

constexpr int MAX_SIDE = 16384;

// Premultiplied RGBA in floating point, one entry per source pixel.
struct Px {
  // Colours run from 0 to 255 times alpha, while alpha itself runs from 0 to 1: red 200 at alpha
  // 51 is stored as r = 40, a = 0.2.
  float r = 0, g = 0, b = 0, a = 0;
};

std::vector<Px> premultiplied(SDL_Surface* s) {
  std::vector<Px> out(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
  for (int y = 0; y < s->h; ++y) {
    // The pitch counts bytes and may exceed w * 4, so the row offset is added before the cast to
    // pixels.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const Uint32 p = row[x];
      const float a = static_cast<float>((p >> 24) & 0xff) / 255.0f;
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w) + static_cast<std::size_t>(x)] = {
          static_cast<float>((p >> 16) & 0xff) * a, static_cast<float>((p >> 8) & 0xff) * a,
          static_cast<float>(p & 0xff) * a, a};
    }
  }
  return out;
}

Uint32 pack(const Px& p) {
  // Nearly zero alpha would make the division below meaningless, so such a pixel becomes fully
  // transparent black.
  if (p.a <= 1e-6f) return 0;
  auto ch = [&](float v) { return static_cast<Uint32>(std::clamp(std::lround(v / p.a), 0L, 255L)); };
  const Uint32 a = static_cast<Uint32>(std::clamp(std::lround(p.a * 255.0f), 0L, 255L));
  return (a << 24) | (ch(p.r) << 16) | (ch(p.g) << 8) | ch(p.b);
}

// Weights of the source cells [lo, hi) that fall into one destination cell.
void accumulate_area(const std::vector<Px>& src, int sw, int sh, double x0, double x1, double y0,
                     double y1, Px& acc) {
  double total = 0.0;
  for (int sy = std::max(0, static_cast<int>(y0)); sy < std::min(sh, static_cast<int>(std::ceil(y1))); ++sy) {
    const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
    for (int sx = std::max(0, static_cast<int>(x0)); sx < std::min(sw, static_cast<int>(std::ceil(x1))); ++sx) {
      const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
      if (w <= 0.0) continue;
      const Px& p = src[static_cast<std::size_t>(sy) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(sx)];
      acc.r += static_cast<float>(p.r * w);
      acc.g += static_cast<float>(p.g * w);
      acc.b += static_cast<float>(p.b * w);
      acc.a += static_cast<float>(p.a * w);
      total += w;
    }
  }
  // Dividing by the weight actually gathered keeps the brightness right; acc must start at zero.
  // From 5 columns to 2, the first cell spans 0 to 2.5 and weighs columns 0, 1 and 2 by 1, 1 and
  // 0.5.
  if (total > 0.0) {
    const float inv = static_cast<float>(1.0 / total);
    acc.r *= inv;
    acc.g *= inv;
    acc.b *= inv;
    acc.a *= inv;
  }
}

Px bilinear(const std::vector<Px>& src, int sw, int sh, double fx, double fy) {
  // Positions beyond the outermost pixel centres take the edge pixel's value.
  fx = std::clamp(fx, 0.0, static_cast<double>(sw - 1));
  fy = std::clamp(fy, 0.0, static_cast<double>(sh - 1));
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
  const float tx = static_cast<float>(fx - x0), ty = static_cast<float>(fy - y0);
  auto at = [&](int x, int y) { return src[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)]; };
  auto mix = [](const Px& a, const Px& b, float t) {
    return Px{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  return mix(mix(at(x0, y0), at(x1, y0), tx), mix(at(x0, y1), at(x1, y1), tx), ty);
}

}  // namespace

SurfacePtr smooth_scale(SDL_Surface* src, int w, int h) {
  if (src == nullptr || w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE) return nullptr;
  SurfacePtr rgba = to_rgba_surface(src);
  SurfacePtr dst = make_rgba_surface(w, h);
  if (!rgba || !dst || rgba->w < 1 || rgba->h < 1) return nullptr;
  SDL_LockSurface(rgba.get());
  const std::vector<Px> px = premultiplied(rgba.get());
  SDL_UnlockSurface(rgba.get());
  const int sw = rgba->w, sh = rgba->h;
  const double kx = static_cast<double>(sw) / w, ky = static_cast<double>(sh) / h;
  SDL_LockSurface(dst.get());
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < w; ++x) {
      Px p;
      // Averaging needs both axes to shrink or stay equal; if either grows, bilinear serves both.
      if (kx >= 1.0 && ky >= 1.0) {
        accumulate_area(px, sw, sh, x * kx, (x + 1) * kx, y * ky, (y + 1) * ky, p);
      } else {
        // The halves align pixel centres: from width 2 to 4, x = 1 samples 0.25, three quarters
        // pixel 0 and one quarter pixel 1.
        p = bilinear(px, sw, sh, (x + 0.5) * kx - 0.5, (y + 0.5) * ky - 0.5);
      }
      row[x] = pack(p);
    }
  }
  SDL_UnlockSurface(dst.get());
  return dst;
}

}  // namespace wt
