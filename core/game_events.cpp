#include "core/game_events.h"

#include <algorithm>
#include <cmath>

namespace wt {

int impact_droplet_count(double impulse) {
  if (std::isnan(impulse)) return 4;
  // Clamped as a real number first, so a huge impulse cannot overflow the int.
  return static_cast<int>(std::clamp(std::trunc(impulse / 75.0) + 3.0, 4.0, 12.0));
}

void add_impact_droplets(std::span<const Impact> impacts, double x_shift, FrameEvents& events) {
  for (const Impact& i : impacts) {
    events.droplets.push_back({i.x + x_shift, i.y, i.color, impact_droplet_count(i.impulse)});
  }
}

}  // namespace wt
