/*
 * Brings names and time stamps into their stored text form, with fallbacks for empty names and
 * times that cannot be converted.
 */
#include "data/text_rules.h"

#include <cmath>
#include <ctime>

#include "core/clock.h"
#include "core/utf8.h"

namespace wt {

std::string clean_name(std::string_view text, std::size_t max_chars, std::string_view fallback) {
  std::string name(utf8::prefix(utf8::trim(text), max_chars));
  if (name.empty()) return std::string(fallback);
  return name;
}

std::string local_time_text(double wall_seconds) {
  // Rounding down keeps times before 1970 in their own second: -0.5 becomes -1, where a bare cast
  // would give 0. A non-finite time counts as 0.
  const auto t = static_cast<std::time_t>(std::isfinite(wall_seconds) ? std::floor(wall_seconds) : 0.0);
  std::tm local{};
#ifdef _WIN32
  if (::localtime_s(&local, &t) != 0) return "1970-01-01 00:00:00";
#else
  if (::localtime_r(&t, &local) == nullptr) return "1970-01-01 00:00:00";
#endif
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buf, n);
}

std::string local_time_now_text() { return local_time_text(clock::wall_seconds()); }

}  // namespace wt
