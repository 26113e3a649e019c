// The cube sprite of every piece: one picture, brightened and tinted per piece
// colour at the block size and at the preview size, rotated through a cache of
// turned images, squashed and faded when drawn.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <array>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/config.h"
#include "display/sdl_handles.h"
#include "render/canvas.h"

namespace wt {

inline constexpr int DEFAULT_PREVIEW_SIZE = 22;
inline constexpr int PROCEDURAL_CUBE_SIZE = 128;
inline constexpr std::size_t ROTATION_CACHE_LIMIT = 2000;
// Squash factors within this distance of 1.0 draw the image unscaled.
inline constexpr double SQUASH_BAND = 0.02;

// The pieces' colours in colour-blind mode, in the order I, O, T, L, J, S, Z:
// lightness spread from dark to light and hues kept near the pastel ones, so
// every pair stays far apart (CIEDE2000 above 15 on the drawn cubes) in normal
// vision and under protanopia, deuteranopia and tritanopia alike.
inline constexpr std::array<PastelEntry, 7> COLOR_BLIND_COLORS{{
    {'I', {145, 245, 255}},
    {'O', {255, 250, 175}},
    {'T', {180, 145, 250}},
    {'L', {205, 155, 20}},
    {'J', {80, 90, 150}},
    {'S', {85, 170, 145}},
    {'Z', {140, 50, 50}},
}};

// The mark each letter carries on its cubes in colour-blind mode. No two look
// alike at any turn of the piece (so no stripes against bars, no plus against
// a cross): a bar, a ring, a triangle, one, two or three dots, a plus.
enum class CubeMark { Bar, Ring, Triangle, Dot, TwoDots, Plus, ThreeDots, None };
CubeMark cube_mark(char shape_name);

// The piece colour of a letter in the chosen palette.
Rgb piece_color(char shape_name, bool color_blind);

// Draws the letter's mark into a tinted cube of that colour: dark on light
// colours, light on dark ones, inside the cube's own outline (alpha kept).
void draw_cube_mark(SDL_Surface* cube, char shape_name, Rgb color);

// Where standard_cube.png is looked for, in order: ASSETS_DIR, ./assets,
// the assets folder beside the executable.
std::vector<std::string> default_cube_sprite_paths();

// The drawn stand-in for a missing sprite: a light rounded square with white
// top/left and blue-grey bottom/right edges, size x size pixels.
SurfacePtr generate_procedural_cube(int size);

// base brightened by 45 per channel (saturating), multiplied by colour / 255,
// with a faint white edge along top and left inset by 2 pixels. base unchanged.
SurfacePtr create_tinted_cube(SDL_Surface* base, Rgb color, int size);

// The rotation cache key of an angle: degrees reduced into [0, 360) with a
// floored modulo, then rounded to tenths; returned in tenths (0 .. 3600; 3600
// is its own key). Non-finite angles count as 0.
int rotation_key_tenths(double angle_deg);

// One cube to draw, as draw_cube takes it.
struct CubeDraw {
  char shape_name = 'I';
  SDL_Point center{0, 0};
  double angle_deg = 0.0;
  int alpha = 255;
  double scale_x = 1.0;
  double scale_y = 1.0;
};

class CubeRenderer {
 public:
  // Prepares the images at once; `target` is the canvas the cubes will be drawn
  // on (its renderer owns the textures, so the canvas must outlive this).
  explicit CubeRenderer(Canvas& target, int block_size = BLOCK_SIZE,
                        int preview_size = DEFAULT_PREVIEW_SIZE,
                        std::vector<std::string> sprite_paths = default_cube_sprite_paths());
  CubeRenderer(const CubeRenderer&) = delete;
  CubeRenderer& operator=(const CubeRenderer&) = delete;

  int block_size() const { return block_size_; }
  int preview_size() const { return preview_size_; }
  // True when the sprite file was found (false: the procedural cube is in use).
  bool sprite_loaded() const { return sprite_loaded_; }

  // Colour-blind mode: the palette above and a mark per letter; rebuilds all
  // images when it changes.
  void set_color_blind(bool on);
  bool color_blind() const { return color_blind_; }

  // Adapts to a new UI scale: sizes at least 16 / 12; preview_size 0 keeps the
  // current one. Rebuilds everything only when a size changed.
  void set_block_size(double size, double preview_size = 0.0);

  // The tinted cube of the piece turned counter-clockwise, from the rotation
  // cache; the untinted cube for an unknown letter. Owned by the renderer.
  SDL_Texture* get_cube_surface(char shape_name, double angle_deg = 0.0);

  // One cube centred on `center` (top-left = centre minus half the size,
  // rounded down), faded by alpha, squashed by the factors when they leave the
  // +-0.02 band (at least 8 x 8 pixels).
  void draw_cube(Canvas& target, char shape_name, SDL_Point center, double angle_deg = 0.0,
                 int alpha = 255, double scale_x = 1.0, double scale_y = 1.0);

  // Many cubes in the given order. On the software renderer this is draw_cube
  // for each; on an accelerated renderer all of them are one draw call from an
  // atlas of the tinted cubes, turned and squashed by their corners (a draw
  // call costs far more than its pixels there).
  void draw_cubes(Canvas& target, std::span<const CubeDraw> cubes);
  // Whether draw_cubes uses the one-call path (tests force either path).
  bool batching() const { return batching_; }
  void set_batching(bool on) { batching_ = on; }

  // The whole piece, unrotated, from preview cubes, its origin at (cx, cy).
  void draw_piece_preview(Canvas& target, char shape_name, int center_x, int center_y);

  std::size_t rotation_cache_size() const { return rotation_cache_.size(); }
  bool rotation_cached(char shape_name, double angle_deg) const;
  // The tinted images as built (for checks and tools); null for unknown letters.
  SDL_Surface* tinted_surface(char shape_name) const;

 private:
  struct Tinted {
    SurfacePtr surface;
    TexturePtr texture;
  };
  struct Rotated {
    TexturePtr owned;             // a turned copy
    SDL_Texture* image = nullptr; // owned, or the unturned tinted texture
  };
  void prepare();
  void build_atlas();
  const Tinted* tinted(char shape_name) const;

  Canvas& canvas_;
  std::vector<std::string> sprite_paths_;
  int block_size_;
  int preview_size_;
  bool sprite_loaded_ = false;
  bool color_blind_ = false;
  SurfacePtr raw_cube_;
  Tinted base_cube_;
  std::map<char, Tinted> tinted_cubes_;
  std::map<char, Tinted> preview_cubes_;
  std::unordered_map<std::uint32_t, Rotated> rotation_cache_;
  bool batching_ = false;
  // All tinted cubes side by side, one cell each: the block size plus 1 pixel of
  // transparent border all round; the untinted cube is the last cell. The atlas
  // is filtered (linear scaling, like the single-cube images), so squashed cubes
  // look smooth on every renderer; a filtered sample at a cell's edge reaches at
  // most one texel outside it, into the border, and picks up transparency there,
  // never the edge of the neighbouring cube.
  TexturePtr atlas_;
  std::map<char, int> atlas_cells_;
  std::vector<SDL_Vertex> batch_vertices_;
  std::vector<int> batch_indices_;
};

}  // namespace wt
