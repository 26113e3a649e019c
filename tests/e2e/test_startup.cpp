#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/process.h"
#include "install_support.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {
// Runs the real program with one extra environment variable; standard error is
// part of the output.
ProcessResult run_game_with(const char* name, const char* value) {
  return test::run_with_env({std::string(name) + "=" + value}, {WT_GAME_BINARY}, std::chrono::seconds(20));
}
}  // namespace

TEST(Startup, BadPortStopsTheProgramWithOneLine) {
  for (const char* var : {"DB_PORT", "DEFAULT_NETWORK_PORT"}) {
    SCOPED_TRACE(var);
    const ProcessResult r = run_game_with(var, "12ab");
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.output, std::string("Ungültiger Wert für ") + var +
                            ": \"12ab\" (erwartet wird eine ganze Zahl von 1 bis 65535)\n");
  }
}

// --help and --version answer on standard output and end with 0 before anything
// is written; an unknown option gives one line on standard error and status 2.
TEST(CommandLine, HelpVersionAndUnknownOption) {
  ProcessOptions options;
  options.timeout = std::chrono::seconds(20);
  for (const char* arg : {"--help", "-h"}) {
    const ProcessResult help = run_process({WT_GAME_BINARY, arg}, options);
    EXPECT_TRUE(help.ok()) << arg << ": " << help.output;
    EXPECT_NE(help.output.find("Aufruf: wimzel-towers [OPTION]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
  }
  const ProcessResult version = run_process({WT_GAME_BINARY, "--version"}, options);
  EXPECT_TRUE(version.ok());
  EXPECT_EQ(version.output, "Wimzel Towers " WT_GAME_VERSION "\n");

  for (const char* arg : {"--hilfe", "-x", "spielstand.db"}) {
    const ProcessResult quiet = run_process({WT_GAME_BINARY, arg}, options);
    EXPECT_EQ(quiet.exit_code, 2) << arg;
    EXPECT_EQ(quiet.output, "") << "the refusal goes to standard error";
    const ProcessResult refused = test::run_with_env({}, {WT_GAME_BINARY, arg}, std::chrono::seconds(20));
    EXPECT_EQ(refused.output,
              std::string("Unbekannte Option: ") + arg + " (wimzel-towers --help zeigt alle Optionen)\n");
  }
  const ProcessResult multiline = test::run_with_env({}, {WT_GAME_BINARY, "--a\nb"}, std::chrono::seconds(20));
  EXPECT_EQ(multiline.exit_code, 2);
  EXPECT_EQ(std::count(multiline.output.begin(), multiline.output.end(), '\n'), 1) << multiline.output;
}

// The language of a run: --lang, else the desktop's (English only for an English
// locale); the English texts come from the catalogue beside the assets.
TEST(CommandLine, LanguageFollowsLangElseTheDesktop) {
  const struct {
    const char* locale;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"LC_ALL=en_US.UTF-8", {"--help"}, "Usage: wimzel-towers [OPTION]"},
      {"LC_ALL=de_DE.UTF-8", {"--help"}, "Aufruf: wimzel-towers [OPTION]"},
      {"LC_ALL=en_US.UTF-8", {"--lang", "de", "--help"}, "Aufruf: wimzel-towers [OPTION]"},
      {"LC_ALL=C.UTF-8", {"--lang", "en", "-h"}, "Usage: wimzel-towers [OPTION]"},
      {"LC_ALL=en_GB.UTF-8", {"--hilfe"}, "Unknown option: --hilfe (wimzel-towers --help lists all options)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{WT_GAME_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = test::run_with_env({c.locale}, argv, std::chrono::seconds(20));
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.locale << ": " << r.output;
  }
}

// A portable copy of the game logs beside itself: each start keeps the last three
// runs' logs, and the database password never appears in any of them.
TEST(Log, EachRunLogsAndTheLastThreeRunsAreKept) {
  test::TempDir tmp;
  const std::string game = tmp.file("wimzel-towers");
  std::filesystem::copy_file(WT_GAME_BINARY, game);
  const std::string secret = "Geheim-Passwort-42";
  std::vector<std::string> outputs;
  for (int run = 0; run < 5; ++run) {
    // Port 1 on loopback refuses at once, so the game falls back to SQLite; SIGTERM
    // at the deadline ends it in the sign-in dialog.
    const ProcessResult r = test::run_with_env(
        {"HOME=" + tmp.file("home"), "DB_HOST=127.0.0.1", "DB_PORT=1", "DB_USER=wimzel", "DB_PASSWORD=" + secret},
        {game}, std::chrono::milliseconds(1500));
    ASSERT_TRUE(r.started);
    outputs.push_back(r.output);
  }
  std::set<std::string> logs;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
    const std::string name = e.path().filename().string();
    if (name.find(".log") != std::string::npos) logs.insert(name);
  }
  EXPECT_EQ(logs, (std::set<std::string>{"wimzel-towers.log", "wimzel-towers.1.log", "wimzel-towers.2.log",
                                         "wimzel-towers.3.log"}));
  for (const std::string& name : logs) {
    const std::string text = test::read_file(tmp.file(name));
    EXPECT_NE(text.find("🏰 [Database] Offline-Fallback aktiviert"), std::string::npos) << name << ": " << text;
    EXPECT_EQ(text.find(secret), std::string::npos) << name;
  }
  // The same lines went to standard error.
  EXPECT_NE(outputs.back().find("🏰 [Database] Offline-Fallback aktiviert"), std::string::npos) << outputs.back();
  for (const std::string& out : outputs) EXPECT_EQ(out.find(secret), std::string::npos);
}
