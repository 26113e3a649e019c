/*
 * Keeps the last user name in a small JSON file, and treats an absent or malformed one as no name,
 * not as an error.
 */
#include "ui/session.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/json_file.h"
#include "core/utf8.h"

namespace fs = std::filesystem;

namespace wt::session {
namespace {
// A session file is a few dozen bytes; anything far larger is not ours.
constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
}  // namespace

std::optional<std::string> load_name(const std::string& data_dir, const std::string& base_dir,
                                     std::size_t max_chars) {
  std::error_code ec;
  fs::path file = fs::path(data_dir) / FILE_NAME;
  // The base folder counts only when the data folder has no such file. A broken file in the data
  // folder gives nullopt without a second try.
  if (!fs::exists(file, ec)) file = fs::path(base_dir) / FILE_NAME;
  const auto json = read_json_object(file.string(), MAX_FILE_BYTES);
  if (!json) return std::nullopt;
  const auto it = json->find("username");
  if (it == json->end() || !it->is_string()) return std::nullopt;
  std::string name = utf8::cut(it->get_ref<const std::string&>(), max_chars);
  if (name.empty()) return std::nullopt;
  return name;
}

bool save_name(const std::string& data_dir, const std::string& username) {
  return write_json_file((fs::path(data_dir) / FILE_NAME).string(), nlohmann::json{{"username", username}});
}

void remove_files(const std::string& data_dir, const std::string& base_dir) {
  // With an error code, remove reports a failure instead of throwing, so the second folder is
  // still handled when the first fails.
  std::error_code ec;
  fs::remove(fs::path(data_dir) / FILE_NAME, ec);
  fs::remove(fs::path(base_dir) / FILE_NAME, ec);
}

}  // namespace wt::session
