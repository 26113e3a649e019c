// The real game on a data folder that is damaged or cannot be written: it starts,
// plays and quits normally, and never leaves a broken file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>

#include "core/json_file.h"
#include "core/process.h"
#include "install_support.h"
#include "screens_runner.h"
#include "support/temp_dir.h"

using namespace wt;
using wt::test::run_screens_in;
using wt::test::read_file;
using wt::test::sqlite;
using wt::test::write_file;
namespace fs = std::filesystem;

namespace {

const char* const SETTINGS_FILES[] = {"session.json", "sound_settings.json", "display_settings.json"};

std::string noise(std::size_t size) {
  std::mt19937 gen(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

}  // namespace

TEST(DataFolderFaults, DamagedFilesAreReplacedOrIgnoredAndTheGamePlays) {
  test::TempDir dir;
  fs::create_directory(dir.file("home"));
  // Each kind of damage a file can have: cut off, wrong types, binary noise, empty.
  write_file(dir.file("session.json"), "{\"username\": 42, \"extra\": [");
  const std::string sound = "{\"sfx_volume\": \"laut\", \"music_volume\": 1e999}";
  const std::string display = noise(100 * 1024);
  write_file(dir.file("sound_settings.json"), sound);
  write_file(dir.file("display_settings.json"), display);
  write_file(dir.file(".wimzel_secret"), "kurz");
  write_file(dir.file("wimzel_towers.db"), "");

  const ProcessResult r = run_screens_in(dir, "flow", {"HOME=" + dir.file("home")});
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.output;

  // The player registered and signed in as on a fresh folder.
  EXPECT_EQ(read_json_object(dir.file("session.json")), nlohmann::json({{"username", "Tester"}}));
  const std::string db = dir.file("wimzel_towers.db");
  EXPECT_EQ(sqlite(db, "SELECT username FROM wt_accounts;"), "Tester\n");
  // The short key was replaced by a whole one, and it reads the stored copy back.
  EXPECT_EQ(read_file(dir.file(".wimzel_secret")).size(), 44u);
  EXPECT_EQ(sqlite(db, "SELECT length(password_plain) > 0 FROM wt_accounts;"), "1\n");
  // Settings files that could not be read are left as they were for the player
  // to look at, or are whole JSON objects again.
  const std::map<std::string, std::string> damaged{{"sound_settings.json", sound}, {"display_settings.json", display}};
  for (const auto& [name, before] : damaged) {
    SCOPED_TRACE(name);
    if (read_file(dir.file(name)) != before) {
      EXPECT_TRUE(read_json_object(dir.file(name)).has_value());
    }
  }
}

// Every file the game writes is taken by a folder of the same name, which even
// the administrator cannot open as a file: each save fails, nothing else does.
TEST(DataFolderFaults, UnwritableFilesLeaveTheGameRunningAndSayWhy) {
  test::TempDir dir;
  fs::create_directory(dir.file("home"));
  for (const char* name : SETTINGS_FILES) fs::create_directory(dir.file(name));
  for (const char* name : {".wimzel_secret", "wimzel_towers.db"}) fs::create_directory(dir.file(name));
  const ProcessResult r = run_screens_in(dir, "flow", {"HOME=" + dir.file("home")});
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The reason is in the log the game keeps in its data folder (and on standard error).
  const std::string log = read_file(dir.file("wimzel-towers.log"));
  EXPECT_NE(log.find("Lokale Datenbank nicht verwendbar"), std::string::npos) << log;
  // Nothing was replaced: the folders are still there and still empty, and no
  // temporary file of a failed save is left beside them.
  for (const char* name : SETTINGS_FILES) {
    EXPECT_TRUE(fs::is_directory(dir.file(name))) << name;
    EXPECT_TRUE(fs::is_empty(dir.file(name))) << name;
  }
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}
