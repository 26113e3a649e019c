// Small JSON settings files: read with a neutral result on any problem, written
// whole through write_file_atomically (core/atomic_file.h), so a crash or a
// second writer never leaves half a file or a mix of two.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace wt {

// The parsed top-level object of the file; nullopt when the file is missing,
// unreadable, larger than max_bytes, not JSON or not an object.
std::optional<nlohmann::json> read_json_object(const std::string& path, std::size_t max_bytes = 1 << 20);

// Writes the value as pretty ASCII JSON (non-ASCII as \u escapes); false on failure.
bool write_json_file(const std::string& path, const nlohmann::json& value);

// The same for files whose members keep their insertion order, with `indent`
// spaces per level.
bool write_json_file(const std::string& path, const nlohmann::ordered_json& value, int indent = 2);

}  // namespace wt
