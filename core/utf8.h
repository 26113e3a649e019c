// UTF-8 text helpers for outside text (clipboard, tool output, file names) and
// for editing text fields by character rather than by byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wt::utf8 {

// The text with every byte that is not part of a well-formed UTF-8 sequence
// dropped (overlong forms, surrogates and values above U+10FFFF count as broken).
std::string valid_only(std::string_view text);

// Number of characters (code points) of well-formed UTF-8 text.
std::size_t length(std::string_view text);

// The first `count` characters of the text (all of it when it is shorter).
std::string_view prefix(std::string_view text, std::size_t count);

// The text without its first character / without its last character.
std::string_view drop_first(std::string_view text);
std::string_view drop_last(std::string_view text);

// The text without white space at either end: ASCII white space and the
// Unicode space characters (no-break space, ideographic space, line separator, ...).
std::string trim(std::string_view text);

// The text without control characters (C0, DEL and C1).
std::string without_controls(std::string_view text);

// Only the decimal digits 0 to 9 of the text.
std::string digits_only(std::string_view text);

// The text in capitals: every letter that has a simple Unicode upper-case
// form gets it ("łukasz" -> "ŁUKASZ", "σοφία" -> "ΣΟΦΊΑ"), and "ß" becomes
// "SS" as German capitals write it. Other characters and broken bytes stay.
std::string to_upper(std::string_view text);

// UTF-16LE bytes of well-formed text, and back (broken units are dropped):
// the encoding of the Windows clipboard.
std::string to_utf16le(std::string_view text);
std::string from_utf16le(std::string_view bytes);

}  // namespace wt::utf8
