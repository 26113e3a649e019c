// Draws the game's cube sprite, assets/standard_cube.png: a light, rounded
// 128 x 128 cube with per-pixel alpha, lit from the top left (bright top and
// left bevel, shaded bottom and right bevel) and a soft gloss on its face. The
// game tints it per piece, so it is grey and carries only light and shade.
//
// Usage: make_cube_sprite [output.png] (default: assets/standard_cube.png)
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "display/sdl_handles.h"
#include "render/image_ops.h"

namespace {

constexpr int SIZE = 128;
constexpr double HALF = SIZE / 2.0;
constexpr double CORNER = 20.0;  // corner radius, pixels
constexpr double BEVEL = 13.0;   // width of the lit / shaded rim, pixels

// Signed distance from p to the rounded square around the centre (negative inside).
double rounded_box_distance(double px, double py) {
  const double qx = std::fabs(px) - (HALF - 1.0 - CORNER);
  const double qy = std::fabs(py) - (HALF - 1.0 - CORNER);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - CORNER;
}

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

wt::Color shade_pixel(int x, int y) {
  const double px = x + 0.5 - HALF, py = y + 0.5 - HALF;
  const double d = rounded_box_distance(px, py);
  const double coverage = std::clamp(0.5 - d, 0.0, 1.0);  // antialiased outer edge
  if (coverage <= 0.0) return wt::Color(0, 0, 0, 0);
  // Outward normal from the distance field's gradient.
  const double e = 0.5;
  double nx = rounded_box_distance(px + e, py) - rounded_box_distance(px - e, py);
  double ny = rounded_box_distance(px, py + e) - rounded_box_distance(px, py - e);
  const double len = std::hypot(nx, ny);
  if (len > 1e-9) {
    nx /= len;
    ny /= len;
  }
  // Light from the top left: rim facing it is bright, the opposite rim dark.
  const double facing = -(nx + ny) / std::sqrt(2.0);
  const double rim = 1.0 - smoothstep(0.0, BEVEL, -d);  // 1 at the edge, 0 on the face
  // The game adds 45 to every channel before tinting, so the face sits near 190:
  // light up to about 210 keeps the full piece colour, shade darkens it.
  double value = 188.0;
  value += 16.0 * (-(px + py) / (2.0 * HALF));           // face gradient, top left lighter
  value += rim * (facing > 0 ? 34.0 : 62.0) * facing;    // bevel light and shade
  const double gloss = std::exp(-(std::pow(px + 22.0, 2) + std::pow(py + 24.0, 2)) / (2 * 16.0 * 16.0));
  value += 22.0 * gloss;
  value -= 34.0 * (1.0 - smoothstep(0.0, 1.6, -d));      // thin darker contour
  const auto v = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
  const auto b = static_cast<std::uint8_t>(std::clamp(value + 6.0, 0.0, 255.0));  // a cool tinge
  return wt::Color(v, v, b, static_cast<std::uint8_t>(std::lround(255.0 * coverage)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "assets/standard_cube.png";
  wt::SurfacePtr sprite = wt::make_rgba_surface(SIZE, SIZE);
  if (!sprite) {
    std::fprintf(stderr, "Kein Bild: %s\n", SDL_GetError());
    return 1;
  }
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) wt::set_pixel(sprite.get(), x, y, shade_pixel(x, y));
  }
  if (IMG_SavePNG(sprite.get(), out.c_str()) != 0) {
    std::fprintf(stderr, "Speichern fehlgeschlagen: %s\n", IMG_GetError());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
