// The play field of both game modes: background with dot grid and clouds, the
// baseplates, the player's tower from the physics world, the opponent's tower
// from snapshots, the dashed target line of a race and the ghost piece. Owns
// the camera that follows the tower upwards and the world-to-window mapping at
// the current UI scale, the play screens' fonts, a CubeRenderer and an
// EffectsManager.
//
// World coordinates: pixels of the 1280 x 860 design, y downward. At the design
// size, scale 1 and the camera at rest, world and window pixels coincide; the
// baseplate centre always sits at the window's horizontal middle, 120 x scale
// pixels above its bottom edge, lowered by camera_y x scale.
#pragma once

#include <SDL.h>

#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/physics_engine.h"
#include "render/canvas.h"
#include "render/cube_renderer.h"
#include "render/fonts.h"
#include "render/opponent_snapshot.h"
#include "render/particles.h"

namespace wt {

inline constexpr double CAMERA_EASING = 0.08;      // share of the remaining distance per frame
inline constexpr double CAMERA_REST_LINE = BASEPLATE_Y - 350.0;  // world y 390
inline constexpr double OPPONENT_SMOOTHING = 0.5;  // share of the remaining distance per frame
inline constexpr double GHOST_HOVER = 90.0;        // world pixels above the tower's top

// Smoothed pose of one opponent piece.
struct PoseRecord {
  double x = 0, y = 0;   // world pixels
  double angle = 0;      // radians
  double sx = 1, sy = 1; // squash factors
};

class DisplayManager;

// What the player chose for the play field: colour-blind-safe pieces (its own
// palette and a mark per letter on every cube, the opponent's tower, the ghost
// and the previews included) and calmer motion (no jelly wobble in the drawing,
// a steady ghost, fewer and slower particles). The physics never changes.
struct PlayLook {
  bool color_blind = false;
  bool reduce_motion = false;
};
// The choice the display manager keeps.
PlayLook play_look(const DisplayManager& display);

// The UI scale source; the display manager's by default.
using ScaleSource = std::function<double()>;

class TowerRenderer {
 public:
  // `screen` must outlive the renderer (it owns the renderer's textures).
  explicit TowerRenderer(Canvas& screen, ScaleSource scale = nullptr, std::uint32_t effects_seed = 0);

  double camera_y = 0.0;
  double target_camera_y = 0.0;
  double current_scale = -1.0;
  CubeRenderer cube_renderer;
  EffectsManager effects;
  std::map<int, PoseRecord> opp_blocks_interp;
  Font font_title, font_bold, font_main, font_small;

  Canvas& screen() const { return screen_; }
  double scale() const;
  // Rebuilds fonts and cube sizes when the scale moved by more than 0.005.
  void _check_scale();
  const PlayLook& look() const { return look_; }
  // Rebuilds the cubes when the palette changes.
  void set_look(const PlayLook& look);
  // A piece's pastel colour as its cubes show it (its colour-blind one in that
  // mode), for the droplets that splash from it; other colours stay.
  Rgb shown_color(Rgb color) const;

  void update_camera(double top_y);
  // Integer window pixels of a world point (non-finite points land far off-screen).
  SDL_Point world_to_screen(double x, double y, double offset_x = 0.0) const;
  // As a transform for the effects (side offset 0).
  PointTransform transform() const;

  // Width a plate's label may take on a plate plate_width px wide at scale s.
  static int plate_label_room(int plate_width, double s);

  void draw_background();
  void draw_baseplate(const TowerPhysicsEngine* physics_engine = nullptr, double offset_x = 0.0,
                      std::string_view label = {}, std::optional<Rgb> badge_color = std::nullopt);
  // alpha below 255: see-through (the ghost of a recorded game).
  void draw_blocks(const TowerPhysicsEngine& physics_engine, double offset_x = 0.0, int alpha = 255);
  // Nothing is drawn and nothing changes without a snapshot or its cube list.
  void draw_opponent_blocks(const OpponentSnapshot* opponent_data, double offset_x = 0.0);
  // The badge is centred on the line but never drawn above badge_min_top (window
  // px), so the battle can keep it out from under its HUD cards.
  void draw_target_line(const TowerPhysicsEngine& physics_engine, double target_height,
                        double offset_x = 0.0, int badge_min_top = INT_MIN);
  void draw_target_line(double ground_level_y, double target_height, double offset_x = 0.0,
                        int badge_min_top = INT_MIN);
  void draw_ghost_piece(char shape_name, double x_offset, int rotation_idx, double top_y,
                        double offset_x = 0.0);

  // The dash segments of a target line from x0 to x1 at the given scale:
  // (start, end) window x of every dash.
  static std::vector<std::pair<int, int>> target_line_dashes(int x0, int x1, double scale);

 private:
  void _init_fonts();
  // Squashes a piece's world cube centres towards its bottom and draws them.
  void draw_piece_cubes(char shape_name, const Vec2* centres, std::size_t count, double anchor_x,
                        double angle_rad, double sx, double sy, double offset_x, int alpha = 255);

  // Draws the collected cubes (one call on accelerated renderers) and empties the list.
  void flush_cubes();

  Canvas& screen_;
  ScaleSource scale_source_;
  PlayLook look_;
  std::vector<CubeDraw> cube_batch_;
  std::vector<SDL_Point> grid_points_;
};

}  // namespace wt
