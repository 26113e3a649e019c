/*
 * Serves time from the steady and system clocks, or from fixed values set in their place. Each
 * override is a value with its own flag, so ticks and wall time can be fixed independently.
 */
#include "core/clock.h"

#include <atomic>
#include <chrono>

namespace wt::clock {
namespace {
const auto g_start = std::chrono::steady_clock::now();
std::atomic<bool> g_fixed_ticks{false};
std::atomic<std::uint64_t> g_ticks{0};
std::atomic<bool> g_fixed_wall{false};
std::atomic<double> g_wall{0.0};
}  // namespace

std::uint64_t ticks_ms() {
  if (g_fixed_ticks) return g_ticks;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - g_start)
                                        .count());
}

double wall_seconds() {
  if (g_fixed_wall) return g_wall;
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void set_ticks_ms(std::optional<std::uint64_t> ms) {
  // Value before flag: a reader that sees the flag newly set also finds the new number, not the
  // previous one.
  g_ticks = ms.value_or(0);
  g_fixed_ticks = ms.has_value();
}

void set_wall_seconds(std::optional<double> seconds) {
  g_wall = seconds.value_or(0.0);
  g_fixed_wall = seconds.has_value();
}

void advance_ms(std::uint64_t ms) {
  if (g_fixed_ticks) g_ticks += ms;
  // Dividing as double keeps the fraction: 250 ms adds 0.25 s.
  if (g_fixed_wall) g_wall = g_wall + static_cast<double>(ms) / 1000.0;
}

}  // namespace wt::clock
