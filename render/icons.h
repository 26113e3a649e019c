// The icon set: every icon of the game drawn by name. Icons are the lucide-static
// SVG files in ASSETS_DIR/icons, recoloured and sized by editing the SVG text
// (width="24", height="24", currentColor) before decoding; where a file is
// missing or does not decode, a geometric drawing of our own stands in, so the
// game looks complete without any icon files.
//
// The process-wide icon cache keeps every image ever produced, keyed by name,
// size and colour text ("#2d374b"), and every SVG text read; neither is cleared.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "core/config.h"
#include "display/sdl_handles.h"
#include "render/canvas.h"

namespace wt {

inline constexpr Rgb DEFAULT_ICON_COLOR{45, 55, 75};

class LucideIcons {
 public:
  LucideIcons() = delete;

  // Folder of the SVG files: ASSETS_DIR/icons, unless a test set another.
  static std::string icons_dir();
  static void set_icons_dir(std::string dir);

  // The size x size icon image in that colour (shared with the cache; do not
  // modify). Never null for sizes 1..1024; larger sizes are clamped to 1024.
  static SDL_Surface* get(std::string_view name, int size = 24, Rgb color = DEFAULT_ICON_COLOR);
  // The same image as a texture of the canvas (kept by the canvas).
  static SDL_Texture* texture(Canvas& canvas, std::string_view name, int size,
                              Rgb color = DEFAULT_ICON_COLOR);
  // The icon at the smaller side of rect, centred on rect's centre (top-left =
  // centre minus half the size, rounded down).
  static void draw(Canvas& canvas, std::string_view name, const SDL_Rect& rect,
                   Rgb color = DEFAULT_ICON_COLOR);

  // A newly drawn stand-in (name compared in lower case).
  static SurfacePtr draw_fallback(std::string_view name, int size, Rgb color = DEFAULT_ICON_COLOR);

  // The file an icon name uses: "{name}.svg", else the alias group's file when
  // that name has no file of its own. Empty when neither exists.
  static std::string svg_file_for(std::string_view name);
  // "#rrggbb", lower-case hexadecimal.
  static std::string color_text(Rgb color);
  // max(2, int(0.08 x size)).
  static int stroke_width(int size);

  // Cache contents, for checks: whether a key was produced, and how many.
  static bool cached(std::string_view name, int size, Rgb color);
  static std::size_t cache_size();
};

}  // namespace wt
