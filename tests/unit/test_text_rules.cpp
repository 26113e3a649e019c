/*
 * Checks how names are cleaned and shortened, and how a Unix time becomes readable text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/env.h"
#include "data/text_rules.h"

using namespace wt;

TEST(TextRules, TrimAndCutCountCharactersNotBytes) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  const Case cases[] = {
      {"  Anna  ", 64, "Anna"},
      {"\t\n Anna\r\n", 64, "Anna"},
      {"\xC2\xA0J\xC3\xBCrgen\xE3\x80\x80", 64, "J\xC3\xBCrgen"},  // no-break and ideographic space
      {"Jürgen🏰x", 7, "Jürgen🏰"},
      {"ääää", 2, "ää"},
      {"   ", 5, ""},
      {"ab\xFF" "cd", 3, "abc"},  // a broken byte is no character: dropped, not counted
  };
  for (const Case& c : cases) EXPECT_EQ(clean_name(c.in, c.max), c.out) << c.in;
  // The third argument stands in when cleaning leaves nothing, whether the input was blank or only
  // broken bytes.
  EXPECT_EQ(clean_name("  ", 32, "Gast"), "Gast");
  EXPECT_EQ(clean_name("\xFF\xC3", 32, "Gast"), "Gast");
  EXPECT_EQ(clean_name(std::string(70, 'x'), 64), std::string(64, 'x'));
}

TEST(TextRules, LocalTimeText) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The zone is pinned to UTC so the result does not depend on the machine. The .9 is cut off, not
  // rounded up to 43.
  EXPECT_EQ(local_time_text(1710003942.9), "2024-03-09 17:05:42");
  EXPECT_EQ(local_time_text(0.0), "1970-01-01 00:00:00");
}
