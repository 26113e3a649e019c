// The end on a lost display: the last words run once, even when they meet the
// dead display again, and the process ends at once with the display's status,
// running no exit handlers or static destructors (whose window teardown would
// talk to the dead connection).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "display/display_loss.h"
#include "support/test_helpers.h"

using namespace wt;

namespace {

std::string g_mark;  // for the exit handler, which takes no arguments

void append(const std::string& path, const std::string& line) { std::ofstream(path, std::ios::app) << line << "\n"; }

using wt::test::read_text_file;

}  // namespace

TEST(DisplayLoss, LastWordsRunOnceThenTheProcessEndsAtOnce) {
  // The same file for the dying child, whether it is forked or run anew.
  g_mark = ::testing::TempDir() + "wt_display_loss_words.txt";
  std::remove(g_mark.c_str());
  EXPECT_EXIT(
      {
        std::atexit([] { append(g_mark, "exit handler"); });
        set_display_loss_last_words([] {
          append(g_mark, "last words");
          end_on_lost_display();  // the words touch the dead display again
        });
        end_on_lost_display();
      },
      ::testing::ExitedWithCode(DISPLAY_LOST_EXIT_STATUS), "");
  EXPECT_EQ(read_text_file(g_mark), "last words\n");
  std::remove(g_mark.c_str());
}
