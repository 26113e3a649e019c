// The game's diagnostics: every message is one line on standard error and, once
// the log file is open, the same line in DATA_DIR/wimzel-towers.log with the wall
// time in front ("2026-12-16 18:03:34 " + line).
//
// The file stays small: each start moves the last run's log to
// wimzel-towers.1.log, that one to .2, .3, and the oldest is dropped, so the
// folder holds this run and the LOG_KEEP_OLD runs before it. A line is cut at
// LOG_MAX_LINE bytes and a run stops writing to the file after LOG_MAX_BYTES.
//
// Secrets registered with log_forget_secret (the database password) are replaced
// by "***" in every line before it is written anywhere; the sign-in path logs
// no user input at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wt {

inline constexpr std::string_view LOG_FILE_NAME = "wimzel-towers.log";
inline constexpr int LOG_KEEP_OLD = 3;                   // older runs kept beside the current one
inline constexpr std::size_t LOG_MAX_LINE = 2000;        // bytes per line
inline constexpr std::size_t LOG_MAX_BYTES = 256 * 1024; // bytes per run

// Name of the n-th older log (0: the current one): wimzel-towers.<n>.log.
std::string log_file_name(int n);

// Moves the logs in folder one place up (the oldest is dropped); missing ones are skipped.
void rotate_logs(const std::string& folder);

// Rotates, then opens a fresh log file in folder. False when it cannot be opened;
// messages then still reach standard error.
bool open_log(const std::string& folder);
void close_log();

// A text that must never reach the log or standard error (empty: ignored).
void log_forget_secret(std::string secret);

// One message line (no trailing newline needed); safe from any thread.
void log_line(std::string_view line);

}  // namespace wt
