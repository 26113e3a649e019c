// The remembered session: "session.json", a JSON object with one member,
// "username" (the last signed-in user name, non-ASCII written as \u escapes).
// It never holds a password. Read from the data folder, else the program's own
// folder; written to the data folder only.
#pragma once

#include <optional>
#include <string>

namespace wt::session {

inline constexpr const char* FILE_NAME = "session.json";

// The remembered user name, cut to max_chars characters; nullopt when no file
// exists or it is unreadable, malformed or holds no non-empty text "username".
std::optional<std::string> load_name(const std::string& data_dir, const std::string& base_dir,
                                     std::size_t max_chars = 32);

// Replaces the data folder's file; false when it could not be written.
bool save_name(const std::string& data_dir, const std::string& username);

// Deletes the file in both folders where present, ignoring failures.
void remove_files(const std::string& data_dir, const std::string& base_dir);

}  // namespace wt::session
