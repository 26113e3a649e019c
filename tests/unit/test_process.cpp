#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/process.h"
#include "support/temp_dir.h"

using namespace wt;
using namespace std::chrono_literals;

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

TEST(Process, AProgramLeftRunningCanStillWriteItsOutput) {
  // Its standard output must not be a pipe that closes under it.
  wt::test::TempDir dir;
  const std::string done = dir.file("done");
  ProcessOptions o;
  o.wait = false;
  ASSERT_TRUE(run_process({"sh", "-c", "sleep 0.2; echo noise; echo ok > \"$0\"", done}, o).started);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(std::filesystem::exists(done));
}
