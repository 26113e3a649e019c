#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/process.h"
#include "support/temp_dir.h"

using namespace wt;

// A helper started without waiting (the uninstall script, notify-send) must survive
// printing after the game has let go of it, and must see end of input at once.
TEST(ProcessDetached, KeepsRunningAfterWritingOutput) {
  test::TempDir dir;
  const std::string done = dir.file("done");
  ProcessOptions options;
  options.wait = false;
  const auto r = run_process({"sh", "-c", "read -r x; for i in 1 2 3; do echo line $i; done; : > \"$1\"", "sh", done},
                             options);
  ASSERT_TRUE(r.started);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(std::filesystem::exists(done));
}
