/*
 * Sets up a private copy of the wt-screens binary with a link to the assets beside it, runs it
 * there and queries database files with the sqlite3 tool. Runs in the same TempDir share the copy
 * and find what earlier runs left in the folder.
 */
#include "screens_runner.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace wt::test {

std::string screens_copy_in(const TempDir& dir) {
  const fs::path exe = fs::path(dir.path()) / "wt-screens";
  const fs::path assets = fs::path(dir.path()) / "assets";
  if (!fs::exists(exe)) fs::copy_file(WT_SCREENS_BINARY, exe);
  if (!fs::exists(assets)) fs::create_directory_symlink(fs::path(std::getenv("WT_TEST_SOURCE_DIR")) / "assets", assets);
  return exe.string();
}

ProcessResult run_screens_in(const TempDir& dir, const std::string& mode, const std::vector<std::string>& env) {
  const std::string exe = screens_copy_in(dir);
  ProcessOptions options;
  options.timeout = std::chrono::seconds(120);
  // No remote database: the game lands on its own SQLite file.
  std::vector<std::string> argv{"env", "DB_HOST="};
  // Added after the empty DB_HOST, so a DB_HOST from the caller takes its place: env applies its
  // settings in order.
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(exe);
  argv.push_back(mode);
  return run_process(argv, options);
}

std::string sqlite(const std::string& file, const std::string& query) {
  return run_process({"sqlite3", file, query}).output;
}

}  // namespace wt::test
