// Geometry of the settings screen as a pure function of the window size (pixels)
// and the UI scale: the card, its four tabs, the close button and every box and
// control of the tabs. Lengths are rounded down to whole pixels.
#pragma once

#include <SDL_rect.h>

#include <array>

#include "display/controls.h"

namespace wt {

// Offsets inside a box, in design pixels times the card scale.
struct BoxPoint {
  int x = 0, y = 0;
};

// One volume row of the sound tab: its box, switch, quieter and louder squares
// and the bar between them.
struct VolumeRowLayout {
  SDL_Rect box{}, toggle{}, quieter{}, louder{}, bar{};
};

struct ProfileTabLayout {
  SDL_Rect account_box{}, stats_box{};
  SDL_Rect edit_name{}, password_visibility{}, edit_password{};
  SDL_Rect sign_out{}, uninstall{};
  SDL_Rect ghost{};  // "Geist anzeigen": in the statistics box's top right corner
  // "Deutsch" and "English", side by side at the statistics box's right edge,
  // under the caption "Sprache" at language_caption.
  std::array<SDL_Rect, 2> languages{};
  BoxPoint language_caption;
};

struct SoundTabLayout {
  VolumeRowLayout effects, music;
  SDL_Rect tests_box{};
  std::array<SDL_Rect, 3> test_buttons{};  // "Jelly Plop", "Bling Chime", "Whoosh"
  SDL_Rect prev_track{}, next_track{}, track_pill{};
};

struct DisplayTabLayout {
  SDL_Rect fullscreen_box{}, scale_box{}, window_box{};
  SDL_Rect fullscreen{};
  std::array<SDL_Rect, 6> scale_presets{};   // auto, 100, 125 | 150, 175, 200
  std::array<SDL_Rect, 5> window_presets{};  // 1024, 1280, 1600 | 1920, auto
};

// The controls tab: the key table of one device (switched by the two device
// buttons) with three slots per action, "Standard wiederherstellen", and the
// box of the two look switches.
struct ControlsTabLayout {
  SDL_Rect keys_box{}, look_box{};
  std::array<SDL_Rect, 2> devices{};  // Tastatur, Gamepad
  SDL_Rect restore{};
  std::array<int, PLAY_ACTION_COUNT> row_center_y{};  // where each action's label sits
  std::array<std::array<SDL_Rect, BINDING_SLOTS>, PLAY_ACTION_COUNT> slots{};
  SDL_Rect color_blind{}, reduce_motion{};  // the two switches
};

struct SettingsLayout {
  double c = 1.0;  // card scale: the UI scale, shrunk for low windows (floor 0.7)
  int center_x = 0;
  SDL_Rect card{};
  int inner_left = 0, inner_width = 0;
  std::array<SDL_Rect, 4> tabs{};  // Profil, Sound, Anzeige, Steuerung
  SDL_Rect close{};
  int feedback_y = 0;  // centre of the feedback line
  int box_radius = 0;
  int box_icon = 0;  // side of the icons in the box titles
  ProfileTabLayout profile;
  SoundTabLayout sound;
  DisplayTabLayout display;
  ControlsTabLayout controls;

  // A point inside a box, (dx, dy) design pixels from its top-left corner.
  BoxPoint in_box(const SDL_Rect& box, double dx, double dy) const;
};

SettingsLayout settings_layout(int window_w, int window_h, double ui_scale);

}  // namespace wt
