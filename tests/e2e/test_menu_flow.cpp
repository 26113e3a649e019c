#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/json_file.h"
#include "core/process.h"
#include "support/temp_dir.h"

using namespace wt;
namespace fs = std::filesystem;

namespace {
// The real game's screens under scripted input, in a folder of its own so its
// data folder (settings, session, database) starts empty.
ProcessResult run_screens_in(const test::TempDir& dir, const std::string& mode) {
  const fs::path exe = fs::path(dir.path()) / "wt-screens";
  fs::copy_file(WT_SCREENS_BINARY, exe);
  fs::create_directory_symlink(fs::path(std::getenv("WT_TEST_SOURCE_DIR")) / "assets", fs::path(dir.path()) / "assets");
  ProcessOptions options;
  options.timeout = std::chrono::seconds(120);
  // No remote database: the game lands on its own SQLite file.
  return run_process({"env", "DB_HOST=", exe.string(), mode}, options);
}

std::string sqlite(const std::string& file, const std::string& query) {
  return run_process({"sqlite3", file, query}).output;
}
}  // namespace

TEST(MenuFlow, NewPlayerRegistersPlaysSoloSeesTheLeaderboardAndQuits) {
  test::TempDir dir;
  const ProcessResult r = run_screens_in(dir, "flow");
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.output;

  // The session remembers the name, and nothing else.
  const auto session = read_json_object(dir.file("session.json"));
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(*session, nlohmann::json({{"username", "Tester"}}));

  // One account row; leaving solo mid-game saved no score.
  const std::string db = dir.file("wimzel_towers.db");
  EXPECT_EQ(sqlite(db, "SELECT username FROM wt_accounts;"), "Tester\n");
  EXPECT_EQ(sqlite(db, "SELECT password_hash LIKE 'pbkdf2:sha256:100000$%' FROM wt_accounts;"), "1\n");
  EXPECT_EQ(sqlite(db, "SELECT COUNT(*) FROM wt_highscores;"), "0\n");
}
