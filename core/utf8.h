// The one UTF-8 decoder of the game, and with it the one meaning of "character":
// a well-formed code point. Overlong forms, UTF-16 surrogates (U+D800 to U+DFFF),
// values above U+10FFFF, stray continuation bytes and sequences cut short are
// broken bytes: they are no character, count as nothing and are dropped wherever
// outside text (network, files, clipboard, database rows, tool output) comes in.
// Names, trimming, cutting and the wire all count with these functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wt::utf8 {

// The character that starts at text[pos]: its code point and its length in
// bytes (1 to 4). Length 0 means a broken byte starts there (skip one byte).
struct CodePoint {
  char32_t code = 0;
  std::size_t size = 0;
};
CodePoint decode(std::string_view text, std::size_t pos);

// Calls visit(code, bytes) for each character in order, `bytes` being its form
// within `text`; broken bytes are skipped.
template <typename Visit>
void for_each_character(std::string_view text, Visit visit) {
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint c = decode(text, pos);
    if (c.size == 0) {
      ++pos;
      continue;
    }
    visit(c.code, text.substr(pos, c.size));
    pos += c.size;
  }
}

// Appends the UTF-8 form of a code point (the caller gives a valid one).
void append(std::string& out, char32_t code);

// Whether every byte of the text belongs to a well-formed character.
bool is_valid(std::string_view text);

// The text with every broken byte dropped.
std::string valid_only(std::string_view text);

// Number of characters; broken bytes count as nothing.
std::size_t length(std::string_view text);

// The text up to the end of its `count`-th character (all of it when it has
// fewer). Never ends inside a character; made for well-formed text, so outside
// text goes through valid_only or cut first.
std::string_view prefix(std::string_view text, std::size_t count);

// At most `count` characters of outside text: broken bytes dropped, then cut.
std::string cut(std::string_view text, std::size_t count);

// The text without its first / its last character (a broken byte there goes
// alone): editing a text field by character.
std::string_view drop_first(std::string_view text);
std::string_view drop_last(std::string_view text);

// Broken bytes dropped, then white space removed at either end: ASCII white
// space and the Unicode space characters (no-break space, ideographic space,
// line separator, ...). This is what "trimmed" means for every name and text.
std::string trim(std::string_view text);

// Broken bytes and control characters (C0, DEL and C1) dropped.
std::string without_controls(std::string_view text);

// Only the decimal digits 0 to 9 of the text.
std::string digits_only(std::string_view text);

// The text in capitals: every letter that has a simple Unicode upper-case
// form gets it ("łukasz" -> "ŁUKASZ", "σοφία" -> "ΣΟΦΊΑ"), and "ß" becomes
// "SS" as German capitals write it. Other characters and broken bytes stay.
std::string to_upper(std::string_view text);

// UTF-16LE bytes of the text, and back (broken bytes and lone surrogates are
// dropped): the encoding of the Windows clipboard.
std::string to_utf16le(std::string_view text);
std::string from_utf16le(std::string_view bytes);

// The text as the system's wide characters (UTF-16 where wchar_t has 16 bits,
// as on Windows; UTF-32 elsewhere), and back. Broken bytes and lone surrogates
// are dropped, as above.
std::wstring to_wide(std::string_view text);
std::string from_wide(std::wstring_view wide);

}  // namespace wt::utf8
