// What the game rules tell a play screen to show and play in one frame. The rules
// only describe; the screen spawns the effects (world coordinates) and plays the
// sounds, in the order listed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/physics_engine.h"

namespace wt {

// Shared by the solo and battle rules: confetti pieces of a landed drop, and the
// world y of the text that tells of a fallen piece.
inline constexpr int DROP_CONFETTI = 14;
inline constexpr double FALL_TEXT_Y = BASEPLATE_Y - 20.0;

// Effect names of the sound manager.
inline constexpr std::string_view SOUND_DROP = "drop";
inline constexpr std::string_view SOUND_ROTATE = "rotate";
inline constexpr std::string_view SOUND_BLING = "bling";
inline constexpr std::string_view SOUND_BOING = "boing";

// A rising, fading text (effects' spawn_text).
struct FloatingTextEvent {
  std::string text;
  double x = 0.0, y = 0.0;
  Rgb color = ACCENT_PINK;
  int size = 24;
  bool operator==(const FloatingTextEvent&) const = default;
};

// A burst of confetti pieces (spawn_confetti).
struct ConfettiEvent {
  double x = 0.0, y = 0.0;
  int count = 0;
  bool operator==(const ConfettiEvent&) const = default;
};

// A splash of jelly droplets in one colour (spawn_jelly_droplets).
struct DropletEvent {
  double x = 0.0, y = 0.0;
  Rgb color;
  int count = 0;
  bool operator==(const DropletEvent&) const = default;
};

struct FrameEvents {
  std::vector<std::string_view> sounds;  // SOUND_* names, in the order to play
  std::vector<FloatingTextEvent> texts;
  std::vector<ConfettiEvent> confetti;
  std::vector<DropletEvent> droplets;

  bool empty() const { return sounds.empty() && texts.empty() && confetti.empty() && droplets.empty(); }
};

// Droplets for a collision of the given impulse: 3 plus one per 75 impulse
// units, at least 4 and at most 12.
int impact_droplet_count(double impulse);

// One splash per impact, moved by x_shift world pixels (the battle draws the own
// tower 240 pixels left of the centre).
void add_impact_droplets(std::span<const Impact> impacts, double x_shift, FrameEvents& events);

}  // namespace wt
