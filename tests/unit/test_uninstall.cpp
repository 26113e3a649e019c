/*
 * Checks which uninstall script is chosen, how its command line is built, and that it really gets
 * started. The choice tests put scripts into temporary directories and compare the resulting
 * command. The start tests, left out on Windows, place fake programs on PATH that log their
 * arguments, then wait for the log, since the started program may still be running when
 * trigger_uninstaller() returns.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"
#include "ui/uninstall.h"

using namespace wt;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "echo\n";
}

#ifndef _WIN32
// A fake program on PATH that writes its arguments, one a line, into `log`.
void fake_program(const test::TempDir& bin, const std::string& name, const std::string& log) {
  const std::string path = bin.file(name);
  // The arguments go into a .tmp file that is renamed at the end, so the log appears under its
  // final name only when complete.
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << log << ".tmp\"\nmv \""
                      << log << ".tmp\" \"" << log << "\"\n";
  ::chmod(path.c_str(), 0755);
}

// Polls every 10 ms for up to 10 s. If the file never appears the result is an empty string, so
// the caller's comparison fails instead of hanging.
std::string wait_for_file(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets environment variables for one test and restores them afterwards.
class EnvOverride {
 public:
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv can invalidate the pointer from getenv. The name is
    // kept as a bare pointer, so it must outlive this object; string literals do.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvOverride() {
    // Goes backwards so that a variable set twice ends with its first saved value, the one from
    // before the test. A variable that did not exist is removed, not left empty.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first, it->second->c_str(), 1);
      else ::unsetenv(it->first);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};
#endif
}  // namespace

// Scripts are added from the lowest priority to the highest and none is removed, so each new
// expectation also shows that the added script wins over those before it. With no script at all
// the command is a notification.
TEST(Uninstall, ScriptChoiceOnLinux) {
  test::TempDir home, prefix;
  const std::string base = prefix.file("bin");
  fs::create_directories(base);
  const std::vector<std::string> notify{"notify-send", "-i", "trash", "Wimzel Towers",
                                        "Wimzel Towers wurde deinstalliert."};
  EXPECT_EQ(uninstall_command(home.path(), base), notify);

  // An installation under a prefix keeps its script off PATH, beside its assets.
  const fs::path installed = fs::path(prefix.path()) / "share/wimzel-towers/uninstall.sh";
  touch(installed);
  EXPECT_EQ(test::path_forms(uninstall_command(home.path(), base)),
            test::path_forms({"bash", installed.string(), "-y"}));

  touch(fs::path(base) / "uninstall.sh");
  EXPECT_EQ(test::path_forms(uninstall_command(home.path(), base)),
            test::path_forms({"bash", (fs::path(base) / "uninstall.sh").string(), "-y"}));

  const fs::path user_script = fs::path(home.path()) / ".local/share/wimzel-towers/uninstall.sh";
  touch(user_script);
  EXPECT_EQ(test::path_forms(uninstall_command(home.path(), base)),
            test::path_forms({"bash", user_script.string(), "-y"}));
}

TEST(Uninstall, ScriptChoiceAndCommandLineOnWindows) {
  test::TempDir local, base;
  EXPECT_EQ(windows_uninstall_script(local.path(), base.path()), std::nullopt);
  touch(fs::path(base.path()) / "Uninstall.bat");
  EXPECT_EQ(test::path_form(windows_uninstall_script(std::nullopt, base.path()).value_or("")),
            test::path_form(base.file("Uninstall.bat")));
  const fs::path first = fs::path(local.path()) / "Programs" / "WimzelTowers" / "Uninstall.bat";
  touch(first);
  EXPECT_EQ(test::path_form(windows_uninstall_script(local.path(), base.path()).value_or("")),
            test::path_form(first.string()));
  // An empty local directory counts as not given: the script under local still exists, yet the one
  // in base is chosen.
  EXPECT_EQ(test::path_form(windows_uninstall_script(std::string(), base.path()).value_or("")),
            test::path_form(base.file("Uninstall.bat")));

  // Shell characters stay inside the quotes; quotes and variables are refused.
  EXPECT_EQ(windows_uninstall_command_line(R"(C:\Spiele & Co (x86)\a^b|c>d\Uninstall.bat)"),
            R"(cmd.exe /d /v:off /s /c ""C:\Spiele & Co (x86)\a^b|c>d\Uninstall.bat"")");
  // A quote in the path would end the quoted part, and the & after it would then separate
  // commands.
  EXPECT_EQ(windows_uninstall_command_line(R"(C:\x"&calc&"\Uninstall.bat)"), std::nullopt);
  // cmd.exe expands percent variables inside quotes too, so quoting cannot keep such a path
  // literal.
  EXPECT_EQ(windows_uninstall_command_line(R"(C:\%USERPROFILE%\Uninstall.bat)"), std::nullopt);
  EXPECT_EQ(windows_uninstall_command_line(""), std::nullopt);
}

#ifndef _WIN32
// Starting the script and the notification, through fake programs on PATH.
TEST(Uninstall, StartsTheScriptOrNotifiesThroughPrograms) {
  test::TempDir home, bin, logs;
  fake_program(bin, "bash", logs.file("bash"));
  fake_program(bin, "notify-send", logs.file("notify"));
  // Declared after the directories, so it is destroyed first and the old environment is back
  // before their destructors run.
  EnvOverride env;
  env.set("HOME", home.path());
  // The fakes come first so they are found before the real programs; the system directories stay
  // because the fake scripts call mv.
  env.set("PATH", bin.path() + ":/usr/bin:/bin");

  // HOME has no script yet, so this call takes the notification path.
  EXPECT_TRUE(trigger_uninstaller());
  EXPECT_EQ(wait_for_file(logs.file("notify")), "-i\ntrash\nWimzel Towers\nWimzel Towers wurde deinstalliert.\n");

  const fs::path script = fs::path(home.path()) / ".local/share/wimzel-towers/uninstall.sh";
  touch(script);
  EXPECT_TRUE(trigger_uninstaller());
  // Bash gets the script's path and -y as separate arguments, which the fake logs one a line.
  EXPECT_EQ(wait_for_file(logs.file("bash")), script.string() + "\n-y\n");
}

TEST(Uninstall, MissingNotificationToolIsIgnored) {
  test::TempDir home, empty_bin;
  EnvOverride env;
  env.set("HOME", home.path());
  // PATH holds just an empty directory, so notify-send cannot be found and the failed start must
  // come back as false.
  env.set("PATH", empty_bin.path());
  EXPECT_FALSE(trigger_uninstaller());
}
#endif
