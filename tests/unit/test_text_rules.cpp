#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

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
      {"ab\xFF" "cd", 3, "ab\xFF"},  // a stray byte counts as one character
  };
  for (const Case& c : cases) EXPECT_EQ(cut_to(trimmed(c.in), c.max), c.out) << c.in;
  EXPECT_EQ(code_point_count("Jürgen🏰"), 7u);
  EXPECT_EQ(clean_name("  ", 32, "Gast"), "Gast");
  EXPECT_EQ(clean_name(std::string(70, 'x'), 64), std::string(64, 'x'));
}

TEST(TextRules, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("Jürgen🏰"));
  for (const char* bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

TEST(TextRules, LocalTimeText) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(local_time_text(1710003942.9), "2024-03-09 17:05:42");
  EXPECT_EQ(local_time_text(0.0), "1970-01-01 00:00:00");
}
