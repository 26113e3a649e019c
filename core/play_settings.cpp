/*
 * Keeps the player's settings as one small JSON object, where anything missing or unusable on
 * reading falls back to the defaults of PlaySettings.
 */
#include "core/play_settings.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/json_file.h"

namespace wt {
namespace {

std::string settings_path(const std::string& folder) {
  return (std::filesystem::path(folder) / PLAY_SETTINGS_FILE).string();
}

}  // namespace

PlaySettings read_play_settings(const std::string& folder) {
  PlaySettings settings;
  const std::optional<nlohmann::json> j = read_json_object(settings_path(folder), 64 * 1024);
  if (!j) return settings;
  // A missing key or a value of another type, such as 1 or "true", keeps the default instead of
  // failing.
  if (const auto it = j->find("show_ghost"); it != j->end() && it->is_boolean()) settings.show_ghost = it->get<bool>();
  return settings;
}

bool write_play_settings(const std::string& folder, const PlaySettings& settings) {
  nlohmann::ordered_json j;
  j["show_ghost"] = settings.show_ghost;
  return write_json_file(settings_path(folder), j);
}

}  // namespace wt
