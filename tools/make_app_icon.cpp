// Builds the desktop icon of the game: a little tower of three pastel cubes made
// from the cube sprite, tinted the way the game tints its pieces. Without a
// loadable sprite a drawn cube stands in, so an installation always has an icon.
//
// Usage: make_app_icon <standard_cube.png> <out-folder> <size>...
// Writes <out-folder>/<N>x<N>/apps/wimzel-towers.png for every size N (1..1024 pixels).
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/config.h"

namespace fs = std::filesystem;

namespace {

// Premultiplied colour, each channel 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  Image(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width) * height) {}
  Rgba& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
  const Rgba& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

constexpr int MASTER_SIZE = 256;  // the icon is composed at this size, then reduced
constexpr int CUBE_SIZE = 120;    // one cube of the master icon, pixels
constexpr int CUBE_GAP = 4;       // gap between neighbouring cubes, pixels

std::optional<Image> load_sprite(const std::string& path) {
  SurfacePtr loaded(IMG_Load(path.c_str()), SDL_FreeSurface);
  if (!loaded) return std::nullopt;
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
  if (!rgba || rgba->w <= 0 || rgba->h <= 0) return std::nullopt;
  Image img(rgba->w, rgba->h);
  for (int y = 0; y < img.h; ++y) {
    const auto* row = static_cast<const Uint8*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    for (int x = 0; x < img.w; ++x) {
      const Uint8* p = row + 4 * x;  // RGBA32 is R, G, B, A in memory order
      const float a = p[3] / 255.0f;
      img.at(x, y) = {p[0] / 255.0f * a, p[1] / 255.0f * a, p[2] / 255.0f * a, a};
    }
  }
  return img;
}

Rgba straight(wt::Rgb c, float alpha) { return {c.r / 255.0f * alpha, c.g / 255.0f * alpha, c.b / 255.0f * alpha, alpha}; }

// The stand-in cube: a light rounded square with bright top and left edges and
// darker bottom and right edges, like the game's own drawn fallback.
Image drawn_cube(int size) {
  Image img(size, size);
  const float r = std::max(2, size / 6);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float cx = std::clamp(px, r, size - r), cy = std::clamp(py, r, size - r);
      const float coverage = std::clamp(r - std::hypot(px - cx, py - cy) + 0.5f, 0.0f, 1.0f);
      img.at(x, y) = straight({225, 235, 248}, coverage);
    }
  }
  const int ri = static_cast<int>(r);
  for (int i = ri; i <= size - ri; ++i) {
    for (int t = 1; t <= 2; ++t) {
      img.at(i, t) = img.at(t, i) = straight({255, 255, 255}, 200 / 255.0f);
      img.at(i, size - t) = img.at(size - t, i) = straight({160, 180, 205}, 150 / 255.0f);
    }
  }
  return img;
}

// Box filter along one axis: every output pixel averages the input span it covers,
// so reductions stay smooth at any ratio.
void resample_line(const Rgba* in, int in_len, int in_step, Rgba* out, int out_len, int out_step) {
  const double scale = static_cast<double>(in_len) / out_len;
  for (int o = 0; o < out_len; ++o) {
    const double lo = o * scale, hi = (o + 1) * scale;
    Rgba sum;
    double total = 0;
    for (int i = static_cast<int>(lo); i < in_len && i < hi; ++i) {
      const double w = std::min<double>(i + 1, hi) - std::max<double>(i, lo);
      const Rgba& p = in[static_cast<std::ptrdiff_t>(i) * in_step];
      sum.r += static_cast<float>(p.r * w);
      sum.g += static_cast<float>(p.g * w);
      sum.b += static_cast<float>(p.b * w);
      sum.a += static_cast<float>(p.a * w);
      total += w;
    }
    const float k = total > 0 ? static_cast<float>(1.0 / total) : 0.0f;
    out[static_cast<std::ptrdiff_t>(o) * out_step] = {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
  }
}

Image resample(const Image& src, int w, int h) {
  Image wide(w, src.h);
  for (int y = 0; y < src.h; ++y) resample_line(&src.at(0, y), src.w, 1, &wide.at(0, y), w, 1);
  Image out(w, h);
  for (int x = 0; x < w; ++x) resample_line(&wide.at(x, 0), src.h, w, &out.at(x, 0), h, w);
  return out;
}

void blend_over(Rgba& dst, const Rgba& src) {
  const float k = 1.0f - src.a;
  dst = {src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k};
}

// The game's piece look: brighten by 45 of 255, multiply by the piece colour, and a
// faint white edge along the top and left (2 of 36 pixels in, 1 of 36 thick).
Image tinted(const Image& cube, wt::Rgb colour) {
  Image out = cube;
  const float mul[3] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f};
  for (Rgba& p : out.px) {
    if (p.a <= 0) continue;
    float c[3] = {p.r / p.a, p.g / p.a, p.b / p.a};
    for (int i = 0; i < 3; ++i) c[i] = std::min(1.0f, c[i] + 45 / 255.0f) * mul[i] * p.a;
    p = {c[0], c[1], c[2], p.a};
  }
  const int inset = std::lround(out.w * 2 / 36.0), thick = std::max(1L, std::lround(out.w / 36.0));
  const Rgba edge = straight({255, 255, 255}, 105 / 255.0f);
  for (int i = inset; i < out.w - inset; ++i) {
    for (int t = 0; t < thick; ++t) {
      blend_over(out.at(i, inset + t), edge);
      if (i >= inset + thick) blend_over(out.at(inset + t, i), edge);
    }
  }
  return out;
}

void draw_at(Image& canvas, const Image& cube, int left, int top) {
  for (int y = 0; y < cube.h; ++y) {
    for (int x = 0; x < cube.w; ++x) blend_over(canvas.at(left + x, top + y), cube.at(x, y));
  }
}

// Two cubes side by side with a third resting on them, centred in the square.
Image compose_icon(const Image& sprite) {
  const Image cube = resample(sprite, CUBE_SIZE, CUBE_SIZE);
  Image icon(MASTER_SIZE, MASTER_SIZE);
  const int margin = (MASTER_SIZE - 2 * CUBE_SIZE - CUBE_GAP) / 2;
  const int bottom = MASTER_SIZE - margin - CUBE_SIZE;
  draw_at(icon, tinted(cube, wt::pastel_color('J')), margin, bottom);
  draw_at(icon, tinted(cube, wt::pastel_color('Z')), margin + CUBE_SIZE + CUBE_GAP, bottom);
  draw_at(icon, tinted(cube, wt::pastel_color('O')), (MASTER_SIZE - CUBE_SIZE) / 2, bottom - CUBE_GAP - CUBE_SIZE);
  return icon;
}

bool save_png(const Image& img, const fs::path& path) {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, img.w, img.h, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
  if (!surface) return false;
  for (int y = 0; y < img.h; ++y) {
    auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < img.w; ++x) {
      const Rgba& p = img.at(x, y);
      const float k = p.a > 0 ? 1.0f / p.a : 0.0f;
      const float c[4] = {p.r * k, p.g * k, p.b * k, p.a};
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<Uint8>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255));
    }
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return !ec && IMG_SavePNG(surface.get(), path.string().c_str()) == 0;
}

std::optional<int> parse_size(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 1024) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "Aufruf: make_app_icon <standard_cube.png> <Zielordner> <Größe>...\n");
    return 2;
  }
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) {
    const auto size = parse_size(argv[i]);
    if (!size) {
      std::fprintf(stderr, "Ungültige Icon-Größe: %s (erwartet 1 bis 1024)\n", argv[i]);
      return 2;
    }
    sizes.push_back(*size);
  }
  auto sprite = load_sprite(argv[1]);
  if (!sprite) std::printf("Icon: %s nicht lesbar, gezeichneter Würfel wird verwendet\n", argv[1]);
  const Image icon = compose_icon(sprite ? *sprite : drawn_cube(128));
  for (int size : sizes) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const fs::path path = fs::path(argv[2]) / dim / "apps" / "wimzel-towers.png";
    if (!save_png(resample(icon, size, size), path)) {
      std::fprintf(stderr, "Icon konnte nicht geschrieben werden: %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
