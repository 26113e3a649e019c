/*
 * Walks byte strings one well-formed code point at a time and builds counting, cutting, trimming,
 * case and UTF-16 conversion on that walk. decode alone judges what a character is: it reports
 * size 0 for a broken byte, and a loop must then step one byte itself or it would never end.
 * Filters copy the original bytes, while the conversions back from UTF-16 or wide text encode anew
 * through append. Functions that return a string_view give a slice of the caller's text, which
 * must outlive it.
 */
#include "core/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace wt::utf8 {
namespace {

// White space as Unicode defines it (categories Zs, Zl, Zp and the ASCII separators).
bool is_space(char32_t c) {
  static constexpr std::array<char32_t, 9> others{0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, ' '};
  if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  return std::find(others.begin(), others.end(), c) != others.end();
}

// Tab and line feed lie below 0x20, so without_controls removes them as well.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Appends the characters for which keep(code) is true; broken bytes go.
template <typename Keep>
std::string filtered(std::string_view text, Keep keep) {
  std::string out;
  // Kept characters keep their own bytes, so the result can't outgrow the input.
  out.reserve(text.size());
  for_each_character(text, [&](char32_t code, std::string_view bytes) {
    if (keep(code)) out.append(bytes);
  });
  return out;
}

// The text's UTF-16 code units in order (surrogate pairs above U+FFFF); broken
// bytes go.
template <typename Put>
void for_each_utf16_unit(std::string_view text, Put put) {
  for_each_character(text, [&](char32_t code, std::string_view) {
    if (code < 0x10000) {
      put(code);
    } else {
      // U+1F600 minus 0x10000 is 0xF600: its upper bits 0x3D give D83D, its low ten bits 0x200
      // give DE00.
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  });
}

// Where the last unit of non-empty text starts: its last character, or the
// last byte alone when that byte ends no character.
std::size_t last_unit_start(std::string_view text) {
  // Tries the last one to four bytes; a start counts only if the character decoded there ends
  // exactly at the end of the text. For "aé" (61 C3 A9) one byte back is a stray A9, two bytes
  // back C3 A9 has size 2, so the result is 1.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    if (decode(text, text.size() - back).size == back) return text.size() - back;
  }
  return text.size() - 1;
}

}  // namespace

// Appends the UTF-8 form of one code point.
void append(std::string& out, char32_t code) {
  const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // U+20AC splits into 2, 02 and 2C, which gives the bytes E2 82 AC.
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

// Well-formed sequences as the Unicode standard lists them (its table 3-7): the
// lead byte fixes the length and narrows the second byte's range, which shuts
// out overlong forms (C0, C1, E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and
// everything above U+10FFFF (F4 90-BF, F5-FF).
CodePoint decode(std::string_view text, std::size_t pos) {
  // char may be signed; without the cast, bytes from 0x80 up could compare as negative numbers.
  // pos must lie inside the text, since the lead byte is read unchecked.
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t size = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  // Must come before the second byte is read, or a sequence cut short would read past the end. The
  // subtraction can't wrap because pos is below the size.
  if (size > text.size() - pos) return {};
  if (byte(pos + 1) < low || byte(pos + 1) > high) return {};
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char c = byte(pos + i);
    // The second byte has already passed a narrower range; this test matters for the third and
    // fourth.
    if ((c & 0xC0) != 0x80) return {};
    code = (code << 6) | (c & 0x3F);
  }
  return {code, size};
}

bool is_valid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // ASCII is stepped over without a decode call, which would give size 1 anyway.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t size = decode(text, pos).size;
    if (size == 0) return false;
    pos += size;
  }
  return true;
}

std::string valid_only(std::string_view text) {
  return filtered(text, [](char32_t) { return true; });
}

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t size = decode(text, pos).size;
    // A broken byte adds 0 here, yet the next line still moves on by one.
    count += size != 0;
    pos += std::max<std::size_t>(size, 1);
  }
  return count;
}

std::string_view prefix(std::string_view text, std::size_t count) {
  // end moves only past whole characters, pos past broken bytes too. Broken bytes after the last
  // counted character are therefore left out, while those between counted characters stay in the
  // slice.
  std::size_t pos = 0, end = 0;
  for (std::size_t seen = 0; pos < text.size() && seen < count;) {
    const std::size_t size = decode(text, pos).size;
    if (size == 0) {
      ++pos;
      continue;
    }
    pos += size;
    end = pos;
    ++seen;
  }
  return text.substr(0, end);
}

std::string cut(std::string_view text, std::size_t count) {
  if (is_valid(text)) return std::string(prefix(text, count));
  // The prefix views a temporary string, which lives until the returned copy has been made.
  return std::string(prefix(valid_only(text), count));
}

std::string_view drop_first(std::string_view text) {
  if (text.empty()) return text;
  return text.substr(std::max<std::size_t>(decode(text, 0).size, 1));
}

std::string_view drop_last(std::string_view text) {
  if (text.empty()) return text;
  return text.substr(0, last_unit_start(text));
}

std::string trim(std::string_view text) {
  // Cleaning comes first because a broken byte decodes to code 0, which is no space and would stop
  // the loops before the white space behind it. rest is a view into clean, so the result is copied
  // out at the end.
  const std::string clean = valid_only(text);
  std::string_view rest = clean;
  while (!rest.empty() && is_space(decode(rest, 0).code)) rest = drop_first(rest);
  while (!rest.empty() && is_space(decode(rest, last_unit_start(rest)).code)) rest = drop_last(rest);
  return std::string(rest);
}

std::string without_controls(std::string_view text) {
  return filtered(text, [](char32_t c) { return !is_control(c); });
}

std::string digits_only(std::string_view text) {
  return filtered(text, [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

std::string to_utf16le(std::string_view text) {
  std::string out;
  const auto put_unit = [&out](char32_t unit) {
    // Low byte first: U+20AC is written as AC 20.
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  for_each_utf16_unit(text, put_unit);
  return out;
}

std::string from_utf16le(std::string_view bytes) {
  const auto unit_at = [bytes](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  // An odd byte at the end is half a unit and is ignored.
  const std::size_t units = bytes.size() / 2;
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t code = unit_at(i);
    if (code >= 0xDC00 && code <= 0xDFFF) continue;  // a low surrogate on its own
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A missing next unit reads as 0, which is no low surrogate, so a high one at the very end
      // is dropped.
      const char32_t low = i + 1 < units ? unit_at(i + 1) : 0;
      if (low < 0xDC00 || low > 0xDFFF) continue;  // a high surrogate on its own
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    append(out, code);
  }
  return out;
}

std::wstring to_wide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const auto put = [&out](char32_t unit) { out.push_back(static_cast<wchar_t>(unit)); };
  if constexpr (sizeof(wchar_t) == 2) {
    for_each_utf16_unit(text, put);
  } else {
    for_each_character(text, [&](char32_t code, std::string_view) { put(code); });
  }
  return out;
}

std::string from_wide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t code = static_cast<char32_t>(wide[i]);
    if constexpr (sizeof(wchar_t) == 2) code &= 0xFFFF;
    if (code >= 0xDC00 && code <= 0xDFFF) continue;  // a low surrogate on its own
    if (code >= 0xD800 && code <= 0xDBFF) {
      const char32_t low = i + 1 < wide.size() ? static_cast<char32_t>(wide[i + 1]) : 0;
      // Pairs are joined only where wchar_t has 16 bits; elsewhere both halves are dropped, the
      // low one on the next round.
      if (sizeof(wchar_t) != 2 || low < 0xDC00 || low > 0xDFFF) continue;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    // A joined pair reaches 0x10FFFF at most, so only wide units of 32 bits can fail here.
    if (code > 0x10FFFF) continue;
    append(out, code);
  }
  return out;
}

namespace {

// Maps every step-th code point from first to last by adding offset. A step of 2 suits stretches
// where capital and small letters alternate. step must not be 0, as simple_upper divides by it.
struct UpperRun {
  char32_t first;
  char32_t last;
  std::int32_t offset;
  char32_t step;
};

// The binary search in simple_upper needs these runs sorted by first and free of overlaps.
constexpr UpperRun UPPER_RUNS[] = {
#include "core/utf8_upper_table.inc"
};

// upper_bound finds the first run that starts after the code, so the run before it is the only
// candidate. With a run from 'a' to 'z', offset -32 and step 1, 'b' (98) becomes 66, 'B'. Codes in
// no run, or between two steps, come back unchanged.
char32_t simple_upper(char32_t code) {
  const auto after = std::upper_bound(std::begin(UPPER_RUNS), std::end(UPPER_RUNS), code,
                                      [](char32_t c, const UpperRun& run) { return c < run.first; });
  if (after == std::begin(UPPER_RUNS)) return code;
  const UpperRun& run = *(after - 1);
  if (code > run.last || (code - run.first) % run.step != 0) return code;
  return static_cast<char32_t>(static_cast<std::int32_t>(code) + run.offset);
}

}  // namespace

std::string to_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint d = decode(text, pos);
    if (d.size == 0) {
      out.push_back(text[pos++]);  // not ours to judge: kept as it came
      continue;
    }
    pos += d.size;
    if (d.code == U'\u00DF') {
      out += "SS";  // German capitals write the sharp s as SS
    } else {
      append(out, simple_upper(d.code));
    }
  }
  return out;
}

}  // namespace wt::utf8
