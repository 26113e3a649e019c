// How the player likes to play, kept in DATA_DIR/play_settings.json (written whole,
// defaults when the file is missing or broken):
//   {"show_ghost": false}   the best recorded game plays along behind the own tower in solo
#pragma once

#include <string>
#include <string_view>

namespace wt {

inline constexpr std::string_view PLAY_SETTINGS_FILE = "play_settings.json";

struct PlaySettings {
  bool show_ghost = false;
};

PlaySettings read_play_settings(const std::string& folder);
bool write_play_settings(const std::string& folder, const PlaySettings& settings);

}  // namespace wt
