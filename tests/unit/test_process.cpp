#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/process.h"
#include "support/temp_dir.h"

using namespace wt;
using namespace std::chrono_literals;

namespace {
// The test helper beside the test programs (see tests/support/process_child.cpp).
const std::string CHILD = WT_PROCESS_CHILD;
}  // namespace

// The same runs through the helper program, which exists on every system.
TEST(Process, HelperProgramRunsOnEverySystem) {
  ProcessOptions o;
  o.input = "Grüße aus dem Turm\n";
  auto r = run_process({CHILD, "cat"}, o);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, o.input);
  EXPECT_EQ(run_process({CHILD, "exit", "3"}).exit_code, 3);
  EXPECT_FALSE(run_process({CHILD + "-missing"}).started);

  // Arguments with blanks, quotes and backslashes arrive unchanged.
  o.input.clear();
  r = run_process({CHILD, "args", "zwei Woerter", "ein \"Zitat\"", "C:\\Pfad mit\\", "", "\\\\server\\"}, o);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, "[zwei Woerter]\n[ein \"Zitat\"]\n[C:\\Pfad mit\\]\n[]\n[\\\\server\\]\n");

  // A time-out ends the helper and what it started, without waiting for them.
  o.timeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  r = run_process({CHILD, "tree"}, o);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  // More input than a pipe holds, for a helper that never reads it.
  o.timeout = 5s;
  o.input = std::string(1 << 20, 'x');
  r = run_process({CHILD, "exit", "0"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(Process, DetachedHelperKeepsRunningAfterWritingOutput) {
  test::TempDir dir;
  const std::string done = dir.file("done");
  ProcessOptions o;
  o.wait = false;
  ASSERT_TRUE(run_process({CHILD, "lines", done}, o).started);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(std::filesystem::exists(done));
}

#ifndef _WIN32
// The tools of a Linux desktop, through the shell's own programs.

TEST(Process, FeedsInputAndCapturesOutput) {
  ProcessOptions o;
  o.input = "Grüße aus dem Turm\n";
  const auto r = run_process({"cat"}, o);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, o.input);
}

TEST(Process, ExitCodesMissingProgramsAndTimeOuts) {
  EXPECT_EQ(run_process({"sh", "-c", "exit 3"}).exit_code, 3);
  EXPECT_FALSE(run_process({"wt-no-such-program-here"}).started);

  ProcessOptions o;
  o.timeout = 200ms;
  const auto start = std::chrono::steady_clock::now();
  const auto r = run_process({"sh", "-c", "sleep 30 & sleep 30"}, o);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // the whole group is killed, not waited for
}

TEST(Process, WritingToAToolThatAlreadyExitedIsHarmless) {
  ProcessOptions o;
  o.input = std::string(1 << 20, 'x');  // more than a pipe holds
  const auto r = run_process({"true"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
}

// A helper started without waiting (the uninstall script, notify-send) must survive
// printing after the game has let go of it, and must see end of input at once.
TEST(Process, DetachedToolKeepsRunningAfterWritingOutput) {
  test::TempDir dir;
  const std::string done = dir.file("done");
  ProcessOptions o;
  o.wait = false;
  const auto r = run_process({"sh", "-c", "read -r x; for i in 1 2 3; do echo line $i; done; : > \"$1\"", "sh", done}, o);
  ASSERT_TRUE(r.started);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(std::filesystem::exists(done));
}
#endif
