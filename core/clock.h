// The game's one clock. Screens and rules read time only through here, so tests
// can set it instead of sleeping.
#pragma once

#include <cstdint>
#include <optional>

namespace wt::clock {

// Milliseconds since the process started (the media layer's tick count).
std::uint64_t ticks_ms();
// Wall-clock seconds since the epoch.
double wall_seconds();

// Test seam: while set, the clock returns these values instead.
void set_ticks_ms(std::optional<std::uint64_t> ms);
void set_wall_seconds(std::optional<double> seconds);
void advance_ms(std::uint64_t ms);  // moves both fixed values forward, when set

}  // namespace wt::clock
