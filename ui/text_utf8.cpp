#include "ui/text_utf8.h"

namespace wt {
namespace {
// Byte offset of the character after the first count characters.
std::size_t offset_after(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < count; ++n) {
    ++i;  // the lead byte, then its continuation bytes (10xxxxxx)
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}
}  // namespace

std::string utf8_prefix(std::string_view text, std::size_t max_chars) {
  return std::string(text.substr(0, offset_after(text, max_chars)));
}

std::string utf8_skip(std::string_view text, std::size_t count) {
  return std::string(text.substr(offset_after(text, count)));
}

std::string trim_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace wt
