// Small text helpers for what the menus show: characters are Unicode code
// points of UTF-8 text, white space is ASCII white space.
#pragma once

#include <string>
#include <string_view>

namespace wt {

// The first max_chars characters of text (all of it when shorter).
std::string utf8_prefix(std::string_view text, std::size_t max_chars);

// text without its first count characters (empty when it has no more).
std::string utf8_skip(std::string_view text, std::size_t count);

// text without surrounding white space (blanks, tabs, line breaks).
std::string trim_blanks(std::string_view text);

}  // namespace wt
