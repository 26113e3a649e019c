#include <gtest/gtest.h>

#include <cstdlib>

#include "core/process.h"

using namespace wt;

namespace {
// Runs the real program with one extra environment variable.
ProcessResult run_game_with(const char* name, const char* value) {
  ::setenv(name, value, 1);
  ProcessOptions options;
  options.timeout = std::chrono::seconds(20);
  ProcessResult r = run_process({WT_GAME_BINARY}, options);
  ::unsetenv(name);
  return r;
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
