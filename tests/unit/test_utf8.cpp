#include <gtest/gtest.h>

#include "core/utf8.h"

namespace wt::utf8 {
namespace {

TEST(Utf8, BrokenBytesAreDropped) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Grüße", "Grüße"},
      {"ab\xff\xfe" "cd", "abcd"},
      {"\xc3", ""},                          // cut-off sequence
      {"x\xe2\x82" "y", "xy"},               // cut-off in the middle
      {"\xc0\xaf", ""},                      // overlong '/'
      {"\xed\xa0\x80", ""},                  // surrogate
      {"\xf4\x90\x80\x80", ""},              // above U+10FFFF
      {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},  // emoji kept
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(valid_only(in), out) << in;
}

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim(" \t 123 456\r\n"), "123 456");
  EXPECT_EQ(trim("\xc2\xa0" "Grüße\xe3\x80\x80"), "Grüße");  // no-break and ideographic space
  EXPECT_EQ(trim("\n\n"), "");
  EXPECT_EQ(trim("\xe2\x80\x8b" "a"), "\xe2\x80\x8b" "a");  // zero-width space is not white space
}

TEST(Utf8, EditingWorksOnCharacters) {
  const std::string text = "äö€\xf0\x9f\x98\x80z";
  EXPECT_EQ(length(text), 5u);
  EXPECT_EQ(prefix(text, 2), "äö");
  EXPECT_EQ(prefix(text, 9), text);
  EXPECT_EQ(drop_first(text), "ö€\xf0\x9f\x98\x80z");
  EXPECT_EQ(drop_last(drop_last(text)), "äö€");
  EXPECT_EQ(drop_last(""), "");
  EXPECT_EQ(without_controls("a\tb\x7f" "c\xc2\x85" "d\n"), "abcd");
  EXPECT_EQ(digits_only("1a2 ３4"), "124");  // full-width digits are not decimal digits here
}

TEST(Utf8, Utf16LittleEndianRoundTrip) {
  const std::string text = "Grüße \xf0\x9f\x98\x80";
  const std::string utf16 = to_utf16le(text);
  EXPECT_EQ(utf16.substr(4, 2), std::string("\xfc\x00", 2));                // ü
  EXPECT_EQ(utf16.substr(12, 4), std::string("\x3d\xd8\x00\xde", 4));       // surrogate pair
  EXPECT_EQ(from_utf16le(utf16), text);
  EXPECT_EQ(from_utf16le(std::string("a\x00\x00\xd8" "b\x00", 6)), "ab");  // lone surrogate dropped
}

}  // namespace
}  // namespace wt::utf8

TEST(Utf8, UpperCaseCoversEveryScriptWithCapitals) {
  const struct {
    const char* text;
    const char* upper;
  } cases[] = {
      {"anna", "ANNA"},
      {"jürgen öl", "JÜRGEN ÖL"},
      {"straße", "STRASSE"},                       // German capitals write ß as SS
      {"łukasz", "ŁUKASZ"},                        // Latin Extended-A
      {"ÿves ǆ", "ŸVES Ǆ"},                        // outside Latin-1 on the way up
      {"σοφία", "ΣΟΦΊΑ"},                          // Greek
      {"иван", "ИВАН"},                            // Cyrillic
      {"ǳ ᾀ", "Ǳ ᾈ"},                              // title-case digraph and iota subscript: simple forms
      {"ﬀ", "ﬀ"},                                  // a ligature with only a full (two-letter) form stays
      {"東京 🏰 123 _-", "東京 🏰 123 _-"},        // no capitals
      {"ａｂｃ", "ＡＢＣ"},                        // full-width
      {"𐐨", "𐐀"},                                  // four-byte letters (Deseret)
      {"a\xff" "b", "A\xff" "B"},                  // broken bytes stay where they were
  };
  for (const auto& c : cases) EXPECT_EQ(wt::utf8::to_upper(c.text), c.upper) << c.text;
}
