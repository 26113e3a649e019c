#include <gtest/gtest.h>

#include <filesystem>

#include "install_support.h"
#include "support/temp_dir.h"

using namespace wt;
using namespace wt::test;
namespace fs = std::filesystem;

namespace {

class Uninstall : public ::testing::Test {
 protected:
  void SetUp() override { fakes.add("notify-send"); }

  // The script with HOME and a stand-in notify-send, standard input from `input`.
  ProcessResult run_script(const std::string& script, std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"bash", script});
    return run_with_env({"HOME=" + home, fakes.path_env()}, args, std::chrono::seconds(60), input);
  }

  TempDir tmp;
  const std::string home = tmp.file("home");
  FakeTools fakes{tmp.file("fake-bin")};
};

std::set<std::string> with(std::set<std::string> paths, std::initializer_list<std::string> more) {
  paths.insert(more);
  return paths;
}

}  // namespace

// Into a prefix that already holds other programs' files: the script asks and keeps
// everything unless told yes, and a copy of it elsewhere refuses; started as the game starts it ("bash uninstall.sh -y",
// not waited for, no terminal) it removes exactly what the installation wrote, keeps
// the player's data and says so on the desktop.
TEST_F(Uninstall, RemovesExactlyWhatWasInstalledAndKeepsThePlayersData) {
  const std::string prefix = tmp.file("Mein Spiel");
  write_file(prefix + "/share/applications/other.desktop", "[Desktop Entry]\n");
  write_file(prefix + "/bin/other-tool", "#!/bin/sh\n", true);
  const auto before = tree(prefix);

  const auto installed = install_into(prefix, home);
  ASSERT_TRUE(installed.ok()) << installed.output;
  write_file(prefix + "/bin/session.json", "{}");
  write_file(prefix + "/bin/wimzel_towers.db", "db");
  write_file(home + "/.local/share/wimzel-towers/.wimzel_secret", "key");
  const auto full = tree(prefix);
  const std::string script = prefix + "/share/wimzel-towers/uninstall.sh";

  for (const std::string answer : {"", "n\n", "nein\n"}) {
    const auto r = run_script(script, {}, answer);
    EXPECT_NE(r.exit_code, 0) << r.output;
    EXPECT_EQ(tree(prefix), full) << "answer " << answer;
  }

  // A copy elsewhere cannot tell where the installation is and removes nothing.
  fs::copy_file(script, tmp.file("copy.sh"));
  EXPECT_NE(run_script(tmp.file("copy.sh"), {"-y"}).exit_code, 0);
  EXPECT_EQ(tree(prefix), full);

  ProcessOptions detached;
  detached.wait = false;
  ASSERT_TRUE(run_process({"env", "HOME=" + home, fakes.path_env(), "bash", script, "-y"}, detached).started);
  // The notification is its last act.
  const std::string done = "notify-send -i user-trash Wimzel Towers Wimzel Towers wurde deinstalliert.";
  EXPECT_TRUE(eventually([&] { return fakes.log().find(done) != std::string::npos; }, std::chrono::seconds(60)))
      << fakes.log();
  EXPECT_EQ(tree(prefix), with(before, {"bin/session.json", "bin/wimzel_towers.db"}));
  EXPECT_TRUE(fs::exists(home + "/.local/share/wimzel-towers/.wimzel_secret"));
}

// A per-user install (prefix ~/.local) keeps its script in ~/.local/share/wimzel-towers;
// confirmed with --purge it also deletes the player's data and leaves ~/.local as it was.
TEST_F(Uninstall, PerUserInstallPurgedLeavesNothingBehind) {
  const std::string prefix = home + "/.local";
  fs::create_directories(prefix + "/share/applications");
  const auto installed = install_into(prefix, home);
  ASSERT_TRUE(installed.ok()) << installed.output;
  EXPECT_FALSE(fs::exists(prefix + "/bin/uninstall.sh"));
  EXPECT_EQ(desktop_exec_program(read_desktop_entry(prefix + "/share/applications/wimzel-towers.desktop")["Exec"]),
            prefix + "/bin/wimzel-towers");

  const std::string data = prefix + "/share/wimzel-towers/";
  for (const char* name : {"session.json", ".wimzel_secret", "wimzel_towers.db", "sound_settings.json"}) {
    write_file(data + name, "x");
  }
  write_file(prefix + "/bin/display_settings.json", "{}");

  const auto r = run_script(data + "uninstall.sh", {"--purge"}, "j\n");
  EXPECT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(tree(prefix), (std::set<std::string>{"share", "share/applications"}));
}

// Installing twice, with a file only the first installation wrote, and uninstalling
// once removes everything, the folders the first installation created included.
// The first installation is of the older kind that put its script into bin/: the
// second takes the script off PATH.
TEST_F(Uninstall, ReinstallKeepsTheEarlierInstallationKnown) {
  const std::string prefix = tmp.file("prefix");
  ASSERT_TRUE(install_into(prefix, home).ok());
  const std::string script = prefix + "/share/wimzel-towers/uninstall.sh", old_script = prefix + "/bin/uninstall.sh";
  std::string text = read_file(script);
  const std::string start = "<<'WT_MANIFEST'\n", self = "\nf share/wimzel-towers/uninstall.sh\n";
  ASSERT_NE(text.find(start), std::string::npos);
  ASSERT_NE(text.find(self), std::string::npos);
  text.replace(text.find(self), self.size(), "\nf bin/uninstall.sh\n");
  text.replace(text.find(start), start.size(), start + "f share/wimzel-towers/assets/old_cube.png\n");
  write_file(old_script, text, true);
  fs::remove(script);
  write_file(prefix + "/share/wimzel-towers/assets/old_cube.png", "png");

  const auto again = install_into(prefix, home);
  ASSERT_TRUE(again.ok()) << again.output;
  EXPECT_FALSE(fs::exists(old_script));
  const auto r = run_script(script, {"-y"});
  EXPECT_TRUE(r.ok()) << r.output;
  EXPECT_FALSE(fs::exists(prefix)) << "left: " << tree(prefix).size() << " entries";
}
