// The replays folder (DATA_DIR/replays): one file per game, written whole
// through write_file_atomically. Names carry what the folder needs to know
// without opening a file:
//
//   solo-YYYYMMDD-HHMMSS[-N][-best][-pin].wtr
//   battle-YYYYMMDD-HHMMSS[-N][-pin].wtr
//
// (local time of the game's end; -N when two games end in one second; -best for
// a personal best, -pin for one the player keeps). Sorted by name, the newest
// come last. The folder keeps the newest REPLAYS_KEPT games, plus every personal
// best and every pinned one, whatever their age.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/replay_format.h"

namespace wt {

inline constexpr std::size_t REPLAYS_KEPT = 50;
inline constexpr std::string_view REPLAYS_FOLDER = "replays";

// DATA_DIR/replays.
std::string default_replay_folder();

// "YYYY-MM-DD HH:MM" of local time, for a replay's header.
std::string replay_time_text(std::time_t when);

// Writes the replay into the folder (created when missing), then removes what
// the folder no longer keeps. The new file's path; nothing when writing failed.
std::optional<std::string> save_replay(const std::string& folder, const ReplayFile& file, bool personal_best,
                                       std::time_t when);

// The .wtr files of the folder, oldest first, by name.
std::vector<std::string> list_replays(const std::string& folder);

// The newest finished solo replay of the folder whose player, score and height (to
// 0.05 blocks: the leaderboard keeps its own rounding) are these; empty when none.
std::string find_replay(const std::string& folder, const std::string& player, int score, double height);

// The player's personal best with the greatest height (the ghost of solo play);
// nothing when the folder has none that reads.
std::optional<ReplayFile> best_replay(const std::string& folder, const std::string& player);

// Keeps a replay for good: a file of the folder is renamed to its -pin name, any
// other is copied into the folder under that name. The pinned file's path;
// nothing when that failed. A pinned file stays as it is.
std::optional<std::string> pin_replay(const std::string& folder, const std::string& path);
bool is_pinned(const std::string& path);

// Removes the oldest replays beyond REPLAYS_KEPT that are neither a personal best
// nor pinned.
void prune_replays(const std::string& folder);

}  // namespace wt
