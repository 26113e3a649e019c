#include "data/text_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "core/clock.h"

namespace wt {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when none starts there.
std::size_t sequence_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  char32_t min = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    len = 2;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  char32_t cp = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

char32_t decode_at(std::string_view text, std::size_t i, std::size_t len) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (len == 1) return lead;
  char32_t cp = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return cp;
}

bool is_space(char32_t cp) {
  static constexpr std::array<char32_t, 18> unicode_spaces{0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002,
                                                           0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                                           0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x3000};
  if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F)) return true;
  return cp == 0x205F || std::find(unicode_spaces.begin(), unicode_spaces.end(), cp) != unicode_spaces.end();
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  // Leading: walk forward code point by code point.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t len = sequence_length(text, begin);
    if (len == 0 || !is_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  // Trailing: walk forward over the rest, remembering where the last non-space ended.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const std::size_t valid = sequence_length(text, i);
    const bool space = valid != 0 && is_space(decode_at(text, i, valid));
    i += std::max<std::size_t>(valid, 1);
    if (!space) end = i;
  }
  return text.substr(begin, end - begin);
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) i += std::max<std::size_t>(sequence_length(text, i), 1);
  return count;
}

std::string cut_to(std::string_view text, std::size_t max_code_points) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < max_code_points && i < text.size(); ++n) {
    i += std::max<std::size_t>(sequence_length(text, i), 1);
  }
  return std::string(text.substr(0, i));
}

std::string clean_name(std::string_view text, std::size_t max_code_points, std::string_view fallback) {
  std::string name = cut_to(trimmed(text), max_code_points);
  if (name.empty()) return std::string(fallback);
  return name;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequence_length(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string local_time_text(double wall_seconds) {
  const auto t = static_cast<std::time_t>(std::isfinite(wall_seconds) ? std::floor(wall_seconds) : 0.0);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return "1970-01-01 00:00:00";
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buf, n);
}

std::string local_time_now_text() { return local_time_text(clock::wall_seconds()); }

}  // namespace wt
