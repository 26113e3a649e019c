// What solo and battle share about the piece under control: the ghost's position
// and rotation, the cooldown after a drop, the automatic-drop countdown, and the
// constants of dropping and scoring.
#pragma once

#include "core/config.h"
#include "core/game_events.h"

namespace wt {

inline constexpr double FRAME_DT = 1.0 / FPS;       // s; every frame advances by exactly this
inline constexpr int DROP_COOLDOWN_FRAMES = 12;     // no second drop within 12 frames
inline constexpr double MAX_DROP_TIME = 10.0;       // s per piece before the automatic drop
inline constexpr double MAX_OFFSET = BASEPLATE_WIDTH / 2.0 + 20.0;  // ghost range, world px
inline constexpr double HELD_KEY_STEP = 5.0;        // world px per frame with an arrow key held
inline constexpr int MAX_LIVES = 3;
inline constexpr int MANUAL_DROP_POINTS = 35;
inline constexpr int AUTO_DROP_POINTS = 30;
inline constexpr double POINTS_PER_BLOCK = 120.0;   // points per block of new height

enum class DropKind { Manual, Automatic };

struct HeldKeys {
  bool left = false;
  bool right = false;
};

struct PieceControl {
  double target_x_offset = 0.0;  // ghost x relative to the plate's centre, world px, within ±MAX_OFFSET
  int target_rot_idx = 0;        // 0..3
  int drop_cooldown = 0;         // frames until the next drop is allowed
  double drop_time = MAX_DROP_TIME;   // s, full countdown
  double piece_timer = MAX_DROP_TIME; // s left before the automatic drop

  void move(double dx);
  void aim(double x_offset);  // a non-finite offset is ignored
  // Turns by `steps` quarter turns (negative: back), one "rotate" sound per step.
  void rotate(int steps, FrameEvents& events);
  void apply_held(HeldKeys held);

  void tick_cooldown();
  // Counts the countdown down by one frame; true when the automatic drop is due
  // (time is up and the cooldown is over).
  bool tick_timer();
  bool can_drop() const { return drop_cooldown <= 0; }
  void after_drop();
};

// The ghost offset for the pointer at window x, for a tower drawn tower_shift world
// pixels right of the window's centre (0 in solo, -240 for the own battle tower).
// Clamped to ±MAX_OFFSET.
double pointer_x_offset(double mouse_x, int window_width, double scale, double tower_shift = 0.0);

}  // namespace wt
