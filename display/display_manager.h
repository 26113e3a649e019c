// The game window: opening it windowed or fullscreen at the desktop's own
// resolution, the window-size presets, user resizes, title and icon, the
// system's DPI ratio and the UI scale by which every screen sizes itself.
//
// The window has one renderer for the whole run. Resizing, presets and the
// fullscreen switch change the window in place and keep that renderer, so every
// texture stays valid. SDL never scales the picture (no logical size, no
// high-DPI flag): sharpness on large screens comes only from the UI scale.
//
// Settings file display_settings.json (in DATA_DIR, else BASE_DIR for reading):
//   { "scale_mode": "auto", "is_fullscreen": false, "ui_scale_preset": "auto",
//     "window_width": 1100, "window_height": 780, "window_x": 200, "window_y": 120,
//     "language": "en" }
// written whole on every change, two-space indented, members in that order. The
// window members (window px) are there only once the player has dragged the
// window to a size of its own; a preset forgets them. Two members follow only
// while they are switched on: "color_blind_mode" (pieces in colours that stay
// apart under colour-vision deficiencies, each letter with its own mark) and
// "reduce_motion" (no jelly wobble, no pulsing ghost, fewer and slower
// particles), so a file of a player who never chose them stays as it was.
// Missing members keep their
// defaults (older files have no window members); a broken file leaves all
// defaults, and out-of-range window members are ignored. "language" ("de" or
// "en") is there only once the player has chosen one in the settings; without it
// the game follows the desktop's language.
#pragma once

#include <SDL.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/config.h"
#include "display/sdl_handles.h"

namespace wt {

// Makes the process DPI-aware on Windows; nothing elsewhere. Safe to call twice.
void init_dpi_awareness();

struct WindowSize {
  int w = 0;
  int h = 0;
  constexpr bool operator==(const WindowSize&) const = default;
};

inline constexpr int MIN_WINDOW_WIDTH = 600;
inline constexpr int MIN_WINDOW_HEIGHT = 450;
inline constexpr double MIN_UI_SCALE = 0.8;
inline constexpr double MAX_UI_SCALE = 3.5;

// --- rules, without a window -------------------------------------------------

// Multiplier of a UI scale preset ("100" .. "200"; anything else: the ratio).
double ui_scale_multiplier(std::string_view preset, double detected_dpi_ratio);
// The largest UI scale a w x h window holds: the tallest card that keeps its
// size, the settings card (640 x 580 at scale 1 with a 40 px margin), fits, and
// so does the tower with the ghost piece above it. Never below 1.0, the scale
// every window down to the smallest is laid out for.
double max_ui_scale(WindowSize window);
// The scale the preset asks for in a w x h window, before the window's limit:
// a preset its own figure (1.5 for "150"), "auto" the larger of the window's
// share of the 1280 x 860 design and the detected ratio.
double requested_ui_scale(WindowSize window, std::string_view preset, double detected_dpi_ratio);
// UI scale of a w x h window: the requested scale, at most max_ui_scale, within
// [0.8, 3.5]; 1.0 when there is no window.
double compute_ui_scale(std::optional<WindowSize> window, std::string_view preset,
                        double detected_dpi_ratio);
// Window size of a preset ("1024" .. "1920"; anything else: by desktop height),
// clamped to the desktop.
WindowSize target_window_size(std::string_view scale_mode, WindowSize desktop);

// DPI ratio sources, in the order detect_system_dpi tries them.
std::optional<double> dpi_ratio_from_env(const EnvLookup& env);
std::optional<double> dpi_ratio_from_xrdb_output(std::string_view output);
std::optional<double> dpi_ratio_from_xrdb();  // runs `xrdb -query`, 0.6 s time-out
double dpi_ratio_from_desktop(WindowSize desktop);

struct WindowPosition {
  int x = 0;
  int y = 0;
  constexpr bool operator==(const WindowPosition&) const = default;
};

struct DisplaySettings {
  std::string scale_mode = "auto";
  bool is_fullscreen = false;
  std::string ui_scale_preset = "auto";
  std::optional<WindowSize> window_size;          // dragged by the player
  std::optional<WindowPosition> window_position;  // top-left corner on the desktop
  bool color_blind_mode = false;
  bool reduce_motion = false;
  std::string language;                           // "de", "en", or empty: not chosen
};

// The windowed size at start: the size the player dragged, held to the desktop
// like a preset, else the preset's size.
WindowSize start_window_size(std::optional<WindowSize> remembered, std::string_view scale_mode, WindowSize desktop);
// Whether a window at pos would show its top strip (where the title bar sits:
// 40 px high, at least 100 px of its width) on one of the displays, so a position
// remembered from a monitor that is gone does not put the window out of reach.
bool window_position_usable(WindowPosition pos, WindowSize size, std::span<const SDL_Rect> displays);
// The primary file when it exists, else the alternative one, else defaults.
DisplaySettings read_display_settings(const std::string& primary, const std::string& alternative);
bool write_display_settings(const std::string& path, const DisplaySettings& settings);
// The player's language choice in this process's settings file; empty when none.
std::string saved_language_choice();

// --- the manager --------------------------------------------------------------

class DisplayManager {
 public:
  // Settings in DATA_DIR (BASE_DIR as fallback), the process environment.
  DisplayManager();
  // For tests: explicit settings files and environment.
  DisplayManager(std::string settings_file, std::string alternative_settings_file, EnvLookup env);
  ~DisplayManager();
  DisplayManager(const DisplayManager&) = delete;
  DisplayManager& operator=(const DisplayManager&) = delete;

  bool is_fullscreen = false;
  std::string scale_mode = "auto";
  std::string ui_scale_preset = "auto";
  double detected_dpi_ratio = 1.0;
  WindowSize saved_window_size{SCREEN_WIDTH, SCREEN_HEIGHT};
  // What the next start opens with; set by dragging, forgotten by a preset.
  std::optional<WindowSize> remembered_window_size;
  std::optional<WindowPosition> remembered_window_position;
  // How pieces and effects are drawn (see the settings file above); the play
  // screens read them when they start.
  bool color_blind_mode = false;
  bool reduce_motion = false;
  std::string language;   // the player's choice, "de" or "en"; empty: none yet
  int desktop_width = 0;  // 0 until detected
  int desktop_height = 0;

  double detect_system_dpi();
  double get_ui_scale_multiplier() const;
  // What the current preset asks for in the current window (1.0 without one);
  // above get_ui_scale when the window is too small to hold it.
  double get_requested_ui_scale() const;
  // The scale "auto" gives in the current window.
  double get_auto_ui_scale() const;
  void set_ui_scale_preset(const std::string& preset);
  // Every screen, every frame; allocates nothing.
  double get_ui_scale() const;
  void save_settings();
  WindowSize detect_desktop_size();
  WindowSize get_target_window_size();

  // Opens the window with its renderer (once); null when SDL cannot.
  SDL_Renderer* init_display();
  // A window-resize event: remembers the size for leaving fullscreen and for the
  // next start (written when the window closes). Sizes below 600 x 450 never
  // happen, the window's minimum size refuses them.
  SDL_Renderer* handle_resize(int new_w, int new_h);
  void set_window_decorations();
  // Returns the new state; on failure the old one, and nothing is saved.
  bool toggle_fullscreen();
  void set_scale_mode(const std::string& mode);

  // Writes a dragged size and the window's position where the desktop reports it
  // (not on Wayland), then destroys renderer and window (before SDL_Quit; all
  // textures die with them).
  void close_display();
  // The display server is gone: writes what waits to be written without asking
  // the window anything, and forgets renderer and window without destroying
  // them (their teardown would talk to the dead connection).
  void abandon_display();

  SDL_Window* window() const { return window_.get(); }
  SDL_Renderer* renderer() const { return renderer_.get(); }
  // Drawable size in pixels; nullopt before the window exists.
  std::optional<WindowSize> window_size() const;

 private:
  void load_settings();
  void center_window(int w, int h);
  void apply_windowed_size(WindowSize size);
  void remember_window_position();
  bool window_dirty_ = false;  // a dragged size or position not yet written

  std::string settings_file_;
  std::string alternative_settings_file_;
  EnvLookup env_;
  SurfacePtr icon_;
  // Declared after the window, so the renderer is destroyed first.
  WindowPtr window_;
  RendererPtr renderer_;
};

// The process-wide display manager, created on first use (after SDL_Init).
DisplayManager& display_mgr();

// Title "Wimzel Towers - Das bunte Physik-Tower Battle!" and the 32 x 32 icon
// from ASSETS_DIR/standard_cube.png on the game window; failures are ignored.
void set_window_decorations();

// The window title: GAME_TITLE, " - ", GAME_SUBTITLE.
std::string window_title();

}  // namespace wt
