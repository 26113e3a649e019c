// Timing of the hold-to-confirm button: the held time fills by each frame's
// elapsed time while the button is held and drains 2.5 times as fast when it is
// let go, so an interrupted hold resumes from what is left.
#pragma once

#include <string>

namespace wt {

class HoldConfirm {
 public:
  static constexpr double REQUIRED_SECONDS = 2.0;
  static constexpr double DRAIN_FACTOR = 2.5;

  struct Step {
    bool started = false;    // the first held frame of a hold: play "click"
    bool confirmed = false;  // the required time is reached: play "bling", return true
  };

  // One frame: held = pointer over the button with the left mouse button down;
  // dt = seconds since the last frame.
  Step step(bool held, double dt);

  double held_seconds() const { return held_; }
  bool held() const { return was_held_; }
  // Fraction of the bar to fill, 0 .. 1.
  double progress() const;
  // "Halten (2s)", or "Halten: 1.3s" while a hold is under way.
  std::string caption() const;

 private:
  double held_ = 0.0;
  bool was_held_ = false;
};

}  // namespace wt
