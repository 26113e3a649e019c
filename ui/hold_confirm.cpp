#include "ui/hold_confirm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/translation.h"

namespace wt {

HoldConfirm::Step HoldConfirm::step(bool held, double dt) {
  Step s;
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  if (held) {
    s.started = !was_held_;
    held_ += dt;
    // 120 frames of 1/60 s add up to a hair under 2 in binary; they count as 2 s.
    s.confirmed = held_ >= REQUIRED_SECONDS - 1e-9;
  } else {
    held_ = std::max(0.0, held_ - DRAIN_FACTOR * dt);
  }
  was_held_ = held;
  return s;
}

double HoldConfirm::progress() const { return std::clamp(held_ / REQUIRED_SECONDS, 0.0, 1.0); }

std::string HoldConfirm::caption() const {
  if (held_ <= 0.05) return tr("Halten (2s)");
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", std::max(0.0, REQUIRED_SECONDS - held_));
  return trf("Halten: {seconds}s", {seconds});
}

}  // namespace wt
