// The program's version, set by the build from the one version of the project
// (project() in CMakeLists.txt), which the packages and the installer use too.
#pragma once

#include <string>
#include <string_view>

namespace wt {

// "2.0.0": for --version, the log and the main menu.
std::string_view game_version();

// Major and minor of a version, as the main menu's footer shows it: "2.0.0" -> "2.0".
std::string short_version(std::string_view version);

}  // namespace wt
