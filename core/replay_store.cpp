/*
 * Keeps replays as files in one folder, where the names carry the order and the marks that decide
 * what stays. Saving picks a free name, writes the file and then prunes; pruning and both lookups
 * start from the same sorted listing. No list is cached between calls, so the folder itself is the
 * only state. Directory errors arrive as error codes and lead to an empty or missing result.
 */
#include "core/replay_store.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"
#include "core/config.h"

namespace wt {
namespace {

namespace fs = std::filesystem;

std::tm local_time(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  // The two platforms take these arguments in opposite order. Both fill the caller's struct,
  // whereas std::localtime would share a static one.
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  return local;
}

std::string format_time(std::time_t when, const char* format) {
  const std::tm local = local_time(when);
  char text[32];
  // strftime returns 0 when the text does not fit, which yields an empty string. The longer format
  // used here needs 16 characters and a terminator for a four-digit year.
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

// Searches the whole name because a pinned personal best ends in -best-pin, which leaves -best in
// the middle.
bool kept_always(const std::string& name) {
  return name.find("-best") != std::string::npos || name.find("-pin") != std::string::npos;
}

}  // namespace

std::string default_replay_folder() { return (fs::path(DATA_DIR()) / REPLAYS_FOLDER).string(); }

std::string replay_time_text(std::time_t when) { return format_time(when, "%Y-%m-%d %H:%M"); }

std::vector<std::string> list_replays(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // An error here only skips the entry: increment overwrites ec before the loop condition reads
    // it.
    if (p.extension() == REPLAY_EXTENSION && it->is_regular_file(ec)) names.push_back(p.filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string find_replay(const std::string& folder, const std::string& player, int score, double height) {
  const std::vector<std::string> names = list_replays(folder);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string path = (fs::path(folder) / fs::path(*it)).string();
    const ReplayReadResult read = read_replay_file(path);
    if (!read.file) continue;
    const ReplayHeader& h = read.file->header;
    // A height of 12.34 matches a rounded 12.3 (0.04 apart), while 12.36 does not (0.06 apart).
    if (!h.battle() && h.result.finished && h.player == player && h.result.score == score &&
        std::abs(h.result.height - height) < 0.05) {
      return path;
    }
  }
  return {};
}

std::optional<ReplayFile> best_replay(const std::string& folder, const std::string& player) {
  std::optional<ReplayFile> best;
  for (const std::string& name : list_replays(folder)) {
    if (name.find("-best") == std::string::npos) continue;
    ReplayReadResult read = read_replay_file((fs::path(folder) / fs::path(name)).string());
    if (!read.file || read.file->header.player != player) continue;
    // The strict comparison keeps the earlier name when two heights are equal.
    if (!best || read.file->header.result.height > best->header.result.height) best = std::move(read.file);
  }
  return best;
}

bool is_pinned(const std::string& path) { return fs::path(path).stem().string().ends_with("-pin"); }

std::optional<std::string> pin_replay(const std::string& folder, const std::string& path) {
  if (is_pinned(path)) return path;
  const fs::path source(path), dir(folder);
  const fs::path target = dir / (source.stem().string() + "-pin" + std::string(REPLAY_EXTENSION));
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Compares the directories themselves, so different spellings of one folder still match. If the
  // comparison fails, the file counts as outside and is copied.
  const bool inside = fs::equivalent(source.parent_path(), dir, ec) && !ec;
  if (inside) {
    fs::rename(source, target, ec);
  } else {
    ec.clear();
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  }
  if (ec) return std::nullopt;
  return target.string();
}

void prune_replays(const std::string& folder) {
  std::vector<std::string> names = list_replays(folder);
  std::erase_if(names, kept_always);
  if (names.size() <= REPLAYS_KEPT) return;
  // Adding to i avoids an unsigned subtraction. With 53 names, i runs from 0 to 2 and the first
  // three go.
  for (std::size_t i = 0; i + REPLAYS_KEPT < names.size(); ++i) {
    std::error_code ec;
    fs::remove(fs::path(folder) / fs::path(names[i]), ec);
  }
}

std::optional<std::string> save_replay(const std::string& folder, const ReplayFile& file, bool personal_best,
                                       std::time_t when) {
  std::error_code ec;
  const fs::path dir = fs::path(folder);
  fs::create_directories(dir, ec);
  const std::string stem = file.header.game + "-" + format_time(when, "%Y%m%d-%H%M%S");
  const std::string tail = std::string(personal_best ? "-best" : "") + std::string(REPLAY_EXTENSION);
  fs::path path = dir / fs::path(stem + tail);
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n) path = dir / fs::path(stem + "-" + std::to_string(n) + tail);
  // A failed write returns before pruning, so no old replay is lost for a new one that was not
  // stored.
  if (!write_file_atomically(path.string(), encode_replay(file))) return std::nullopt;
  prune_replays(folder);
  return path.string();
}

}  // namespace wt
