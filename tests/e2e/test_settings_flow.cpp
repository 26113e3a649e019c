// The settings screen in the real game, headless: the profile changes, sign-out
// and sign-in with the new credentials, sound and display changes that a restart
// of the game finds again, and the uninstall that ends the game.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "core/json_file.h"
#include "screens_runner.h"
#include "support/temp_dir.h"

using namespace wt;
using wt::test::run_screens_in;
using wt::test::sqlite;
namespace fs = std::filesystem;

TEST(SettingsFlow, ProfileSoundAndDisplayChangesSurviveSignOutAndRestart) {
  test::TempDir dir;
  const std::string db = dir.file("wimzel_towers.db");

  // Rename, new password, effects up, music down, 125 %, 1024 window, sign out,
  // sign in as "Turmbauer" with "neu456", quit.
  const ProcessResult first = run_screens_in(dir, "settings");
  ASSERT_TRUE(first.started);
  ASSERT_FALSE(first.timed_out);
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_EQ(read_json_object(dir.file("session.json")), nlohmann::json({{"username", "Turmbauer"}}));
  EXPECT_EQ(sqlite(db, "SELECT username FROM wt_accounts;"), "Turmbauer\n");
  EXPECT_EQ(read_json_object(dir.file("sound_settings.json")),
            nlohmann::json({{"sfx_volume", 0.9}, {"sfx_enabled", true}, {"music_volume", 0.0}, {"music_enabled", true}}));
  const auto display = read_json_object(dir.file("display_settings.json"));
  ASSERT_TRUE(display.has_value());
  EXPECT_EQ((*display)["ui_scale_preset"], "125");
  EXPECT_EQ((*display)["scale_mode"], "1024");
  EXPECT_EQ((*display)["is_fullscreen"], false);

  // A new start: signed in with the remembered name and the new password, the
  // settings open with what was chosen, and one more click is stored.
  const ProcessResult second = run_screens_in(dir, "settings-restart");
  ASSERT_FALSE(second.timed_out);
  ASSERT_EQ(second.exit_code, 0) << second.output;
  EXPECT_NE(second.output.find("settings: sfx_volume=0.90 music_volume=0.00 ui_scale_preset=125 scale_mode=1024"),
            std::string::npos)
      << second.output;
  EXPECT_EQ((*read_json_object(dir.file("sound_settings.json")))["sfx_volume"], 1.0);
  // The password never reaches the output.
  EXPECT_EQ(first.output.find("neu456"), std::string::npos);
  EXPECT_EQ(second.output.find("neu456"), std::string::npos);
}

TEST(SettingsFlow, ConfirmedUninstallRunsTheScriptAndEndsTheGame) {
  test::TempDir dir;
  // The uninstall script beside the program records how it was called. HOME is
  // a folder of the test's own, so no installed game's script is in reach.
  const std::string marker = dir.file("uninstall-called");
  {
    std::ofstream script(dir.file("uninstall.sh"));
    script << "echo \"$@\" > '" << marker << "'\n";
  }
  fs::create_directory(dir.file("home"));

  const ProcessResult r = run_screens_in(dir, "uninstall", {"HOME=" + dir.file("home")});
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);  // the game ended by itself, with the script still holding
  EXPECT_EQ(r.exit_code, 0) << r.output;

  // The script runs detached; it may finish after the game.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(marker);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "-y\n");
}
