/*
 * Turns steering input into a clamped ghost offset and a rotation index, and counts cooldown and
 * drop timer in frames.
 */
#include "core/piece_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wt {

void PieceControl::move(double dx) { aim(target_x_offset + dx); }

void PieceControl::aim(double x_offset) {
  if (std::isfinite(x_offset)) target_x_offset = std::clamp(x_offset, -MAX_OFFSET, MAX_OFFSET);
}

void PieceControl::rotate(int steps, FrameEvents& events) {
  // Reducing steps first avoids overflow; from 0, a step of -1 gives 3.
  target_rot_idx = ((target_rot_idx + steps % 4) % 4 + 4) % 4;
  for (long long i = std::llabs(steps); i > 0; --i) events.sounds.push_back(SOUND_ROTATE);
}

void PieceControl::apply_held(HeldKeys held) {
  if (held.left) move(-HELD_KEY_STEP);
  if (held.right) move(HELD_KEY_STEP);
}

void PieceControl::tick_cooldown() {
  if (drop_cooldown > 0) --drop_cooldown;
}

bool PieceControl::tick_timer() {
  piece_timer -= FRAME_DT;
  // During the cooldown the timer may run below zero; the drop falls due once both are over.
  return piece_timer <= 0.0 && drop_cooldown <= 0;
}

void PieceControl::after_drop() {
  drop_cooldown = DROP_COOLDOWN_FRAMES;
  piece_timer = drop_time;
}

double pointer_x_offset(double mouse_x, int window_width, double scale, double tower_shift) {
  if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
  // Width 1200, scale 2 and shift -240 put the centre at 120, so pointer 140 means offset 10.
  const double centre = window_width / 2.0 + tower_shift * scale;
  return std::clamp((mouse_x - centre) / scale, -MAX_OFFSET, MAX_OFFSET);
}

}  // namespace wt
