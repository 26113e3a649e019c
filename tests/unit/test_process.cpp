#include <gtest/gtest.h>

#include "core/process.h"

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
