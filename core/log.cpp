/*
 * Sends each message to standard error and, while a file is open, to the log file with a time
 * stamp. One shared state holds the file, its byte count and the registered secrets, and its mutex
 * is held for the whole of a log_line call, so lines from different threads don't mix. Secrets
 * outlast close_log and apply only to lines logged after they were registered.
 */
#include "core/log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace wt {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct LogState {
  std::mutex lock;
  std::unique_ptr<std::FILE, FileCloser> file;
  std::size_t written = 0;  // bytes in this run's file
  std::vector<std::string> secrets;
};

// Built on first use, so logging works before open_log is called.
LogState& state() {
  static LogState s;
  return s;
}

void replace_all(std::string& text, const std::string& what, std::string_view with) {
  // The search resumes behind the inserted text, so replacing "*" by "***" still ends. An empty
  // `what` would match forever; log_forget_secret keeps those out.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

std::string time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return std::string(text, n);
}

}  // namespace

std::string log_file_name(int n) {
  if (n == 0) return std::string(LOG_FILE_NAME);
  return "wimzel-towers." + std::to_string(n) + ".log";
}

void rotate_logs(const std::string& folder) {
  const fs::path dir(folder);
  std::error_code ec;
  fs::remove(dir / log_file_name(LOG_KEEP_OLD), ec);
  // Counts down so that each target name is already free: .2 becomes .3, .1 becomes .2, then the
  // current log becomes .1.
  for (int n = LOG_KEEP_OLD - 1; n >= 0; --n) {
    const fs::path from = dir / log_file_name(n);
    if (fs::exists(from, ec)) fs::rename(from, dir / log_file_name(n + 1), ec);
  }
}

bool open_log(const std::string& folder) {
  rotate_logs(folder);
  const fs::path path = fs::path(folder) / log_file_name(0);
  LogState& s = state();
  const std::lock_guard guard(s.lock);
  s.file.reset(std::fopen(path.string().c_str(), "w"));
  s.written = 0;
  return s.file != nullptr;
}

void close_log() {
  LogState& s = state();
  const std::lock_guard guard(s.lock);
  s.file.reset();
}

void log_forget_secret(std::string secret) {
  if (secret.empty()) return;
  LogState& s = state();
  const std::lock_guard guard(s.lock);
  s.secrets.push_back(std::move(secret));
}

void log_line(std::string_view line) {
  std::string text(line);
  LogState& s = state();
  const std::lock_guard guard(s.lock);
  // Secrets go first, so cutting the line cannot leave half of one behind.
  for (const std::string& secret : s.secrets) replace_all(text, secret, "***");
  // The cut comes before the newline is added, so a full line is 2001 bytes, and 2021 in the file
  // with its 20-byte stamp.
  if (text.size() > LOG_MAX_LINE) text.resize(LOG_MAX_LINE);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  text += '\n';
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  // The limit is tested before writing, so the last line accepted may run past it.
  if (!s.file || s.written >= LOG_MAX_BYTES) return;
  const std::string stamped = time_stamp() + text;
  s.written += stamped.size();
  std::fputs(stamped.c_str(), s.file.get());
  std::fflush(s.file.get());
}

}  // namespace wt
