/*
 * Reads JSON objects under a size limit and writes JSON values through one shared template, which
 * serves both the sorted and the insertion-ordered type. Failures come back as nullopt or false.
 */
#include "core/json_file.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "core/atomic_file.h"

namespace wt {

std::optional<nlohmann::json> read_json_object(const std::string& path, std::size_t max_bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Checking the size first keeps an oversized file out of memory; exactly max_bytes is still
  // accepted.
  if (ec || size > max_bytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  auto value = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

namespace {

template <typename Json>
bool write_json(const std::string& path, const Json& value, int indent) {
  std::string text;
  try {
    // The replace handler turns invalid UTF-8 into the replacement character, where the default
    // handler would throw.
    text = value.dump(indent, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
  } catch (...) {
    return false;
  }
  text += '\n';
  return write_file_atomically(path, text);
}

}  // namespace

bool write_json_file(const std::string& path, const nlohmann::json& value) {
  return write_json(path, value, 4);
}

bool write_json_file(const std::string& path, const nlohmann::ordered_json& value, int indent) {
  return write_json(path, value, indent);
}

}  // namespace wt
