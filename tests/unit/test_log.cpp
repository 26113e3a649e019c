// The log file: rotation at start, one stamped line per message, secrets blanked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/log.h"
#include "support/temp_dir.h"
#include "support/test_helpers.h"

using namespace wt;

using test::read_text_file;

TEST(Log, StartRotatesKeepsThreeOlderRunsAndBlanksSecrets) {
  test::TempDir dir;
  // Each file holds its own number, so its content shows where rotation moved it: 0 to 1, 1 to 2,
  // 2 to 3, while run 3 drops out.
  for (int n = 0; n <= LOG_KEEP_OLD; ++n) std::ofstream(dir.file(log_file_name(n))) << "run " << n;
  ASSERT_TRUE(open_log(dir.path()));
  EXPECT_EQ(read_text_file(dir.file("wimzel-towers.1.log")), "run 0");
  EXPECT_EQ(read_text_file(dir.file("wimzel-towers.2.log")), "run 1");
  EXPECT_EQ(read_text_file(dir.file("wimzel-towers.3.log")), "run 2");
  EXPECT_FALSE(std::filesystem::exists(dir.file("wimzel-towers.4.log")));  // run 3 was the oldest

  log_forget_secret("Pa$$wort");
  // The message brings its own newline, which must not produce an empty line: the second entry is
  // expected directly after the first newline.
  log_line("verbunden mit Pa$$wort und Pa$$wort\n");
  log_line(std::string(LOG_MAX_LINE + 500, 'x'));
  close_log();
  log_line("nach dem Schließen nur auf stderr");

  const std::string text = read_text_file(dir.file("wimzel-towers.log"));
  EXPECT_EQ(text.find("Pa$$wort"), std::string::npos) << text;
  const auto first_end = text.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  // "YYYY-MM-DD HH:MM:SS " in front of each line.
  EXPECT_EQ(text.substr(19, first_end - 19), " verbunden mit *** und ***");
  const std::string second = text.substr(first_end + 1);
  // 20 characters of stamp and space, the message cut to LOG_MAX_LINE, and one newline. The exact
  // size also proves that nothing follows this line.
  EXPECT_EQ(second.size(), 20 + LOG_MAX_LINE + 1);
  EXPECT_EQ(text.find("Schließen"), std::string::npos);
}
