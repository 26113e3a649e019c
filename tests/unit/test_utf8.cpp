#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "data/text_rules.h"
#include "net/protocol.h"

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

// One rule for every text that comes in: broken bytes are no character, are
// dropped before anything is counted or cut, and trimming removes the same white
// space whether the name is stored (clean_name) or read off the wire
// (clean_text, which also drops control characters, so no row holds one).
TEST(Utf8, OneRuleForNamesTrimmingCuttingAndTheWire) {
  struct Case {
    const char* what;
    std::string in;
    std::string clean;  // broken bytes dropped, trimmed
    std::size_t chars;  // characters of the input
  };
  const std::vector<Case> cases{
      {"plain", "Anna", "Anna", 4},
      {"umlauts and emoji", "J\xc3\xbcrgen\xf0\x9f\x8f\xb0", "J\xc3\xbcrgen\xf0\x9f\x8f\xb0", 7},
      {"highest scalar values", "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf",
       "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf", 4},  // U+D7FF U+E000 U+FFFF U+10FFFF
      {"bytes no sequence starts with", "An\xff" "na\xfe", "Anna", 4},
      {"stray continuation bytes", "\x80" "Anna\xbf\xbf", "Anna", 4},
      {"overlong forms", "\xc0\xaf" "A\xc1\xbf" "n\xe0\x80\xaf" "n\xf0\x80\x80\xaf" "a", "Anna", 4},
      {"surrogates", "\xed\xa0\x80" "An\xed\xbf\xbf" "na\xed\xa0\xbd\xed\xb8\x80", "Anna", 4},
      {"above U+10FFFF", "\xf4\x90\x80\x80" "Anna\xf5\x80\x80\x80\xf8\x88\x80\x80\x80", "Anna", 4},
      {"cut in the middle of a sequence", "J\xc3\xbcrg\xc3", "J\xc3\xbcrg", 4},
      {"a sequence cut short by the next character", "\xe2\x82" "A\xf0\x9f\x8f" "nna", "Anna", 4},
      {"Unicode spaces around", "\xc2\xa0\xe2\x80\x83" "Anna\xe2\x80\xa8\xe3\x80\x80", "Anna", 8},
      {"space hidden behind a broken byte", " \xff\xe2\x80\x89" "Anna \xc3", "Anna", 7},
      {"spaces inside stay", "Anna\xc2\xa0Lena", "Anna\xc2\xa0Lena", 9},
      {"zero-width space is no white space", "\xe2\x80\x8b" "Anna", "\xe2\x80\x8b" "Anna", 5},
      {"nothing but spaces and broken bytes", "\xe3\x80\x80\xff \xc3", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string valid = valid_only(c.in);
    EXPECT_EQ(is_valid(c.in), valid == c.in);
    EXPECT_TRUE(is_valid(valid));
    EXPECT_EQ(length(c.in), c.chars);
    EXPECT_EQ(length(valid), c.chars);
    EXPECT_EQ(trim(c.in), c.clean);
    // Stored names and names from the wire agree, whole and cut.
    EXPECT_EQ(wt::clean_name(c.in, 64, "Gast"), c.clean.empty() ? "Gast" : c.clean);
    EXPECT_EQ(wt::clean_text(c.in, 64), c.clean);
    for (std::size_t n = 0; n <= c.chars; ++n) {
      const std::string cut_name = cut(trim(c.in), n);
      EXPECT_EQ(length(cut_name), std::min(n, length(c.clean))) << n;
      EXPECT_TRUE(c.clean.starts_with(cut_name)) << n;
      EXPECT_EQ(wt::clean_name(c.in, n), cut_name) << n;
      EXPECT_EQ(wt::clean_text(c.in, n), cut_name) << n;
      const std::string cut_raw = cut(c.in, n);
      EXPECT_TRUE(is_valid(cut_raw)) << n;
      EXPECT_TRUE(valid.starts_with(cut_raw)) << n;
      EXPECT_EQ(length(cut_raw), n) << n;
    }
    // The wire writer drops exactly the bytes its reader would drop.
    const std::string line = wt::to_wire_json(wt::Message{{"name", c.in}});
    const std::optional<wt::Message> back = wt::parse_message(line);
    ASSERT_TRUE(back.has_value()) << line;
    EXPECT_EQ((*back)["name"].get<std::string>(), valid);
  }
}

TEST(Utf8, WireNamesAlsoLoseControlCharacters) {
  // C0, DEL and C1 (U+0085 is also white space) go before trimming.
  EXPECT_EQ(wt::clean_text("\x01 An\x7fna\xc2\x85 \t", 20), "Anna");
  EXPECT_EQ(wt::clean_text("\xc2\x9b" "A\xc2\xa0" "B", 20), "A\xc2\xa0" "B");
  // A stored name keeps a control inside it, like any other character.
  EXPECT_EQ(wt::clean_name("\xc2\x85" "An\xc2\x85na", 20), "An\xc2\x85na");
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
  // A broken byte at either end goes alone, never with the character before it.
  EXPECT_EQ(drop_last("\xc3\xa4\xc3"), "\xc3\xa4");
  EXPECT_EQ(drop_last("\xc3\xa4\xbf"), "\xc3\xa4");
  EXPECT_EQ(drop_first("\xbf\xc3\xa4"), "\xc3\xa4");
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

// Paths and command lines on Windows: wide characters there are UTF-16 units.
TEST(Utf8, WideRoundTrip) {
  const std::string text = "C:\\Spiele\\Grüße \xf0\x9f\x98\x80";
  const std::wstring wide = to_wide(text);
  EXPECT_EQ(wide.size(), sizeof(wchar_t) == 2 ? 18u : 17u);  // the emoji is a surrogate pair on Windows
  EXPECT_EQ(wide[12], L'\u00fc');
  EXPECT_EQ(from_wide(wide), text);
  EXPECT_EQ(to_wide("a\xc3" "b"), L"ab");  // a broken byte is dropped
  std::wstring lone = L"a";
  lone.push_back(static_cast<wchar_t>(0xD800));
  lone += L"b";
  EXPECT_EQ(from_wide(lone), "ab");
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
