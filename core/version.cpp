/*
 * Reports the build's WT_VERSION and shortens a dotted version by cutting at its second dot.
 */
#include "core/version.h"

namespace wt {

std::string_view game_version() { return WT_VERSION; }

std::string short_version(std::string_view version) {
  const std::size_t major_end = version.find('.');
  if (major_end == std::string_view::npos) return std::string(version);
  const std::size_t minor_end = version.find('.', major_end + 1);
  // Without a second dot minor_end is npos, so "2.0" stays whole.
  return std::string(version.substr(0, minor_end));
}

}  // namespace wt
