// A quick reader for the common run of wire lines (net/protocol.h), in front of
// the JSON library's parser.
//
// It takes what our writers put out: objects, arrays, texts with plain ASCII and
// the usual escapes (\uXXXX, surrogates only as whole pairs), numbers, true, false,
// null, separated by JSON white space. Numbers come out as the library's parser
// makes them: with a fraction or an exponent a float, else an unsigned integer,
// or a signed one with a minus. Anything else (other texts, integers beyond 64
// bits, floats beyond the double range, a byte-order mark, any syntax error) it
// leaves alone: it never rejects, it only declines, and the library's parser
// then decides. So a line reads the same, whichever reader took it.
#pragma once

#include <optional>
#include <string_view>

#include "net/protocol.h"

namespace wt {

// The value of the whole text (one value, white space around it allowed), or
// nullopt when the text is not in the form this reader takes or nests deeper
// than MAX_NESTING (it recurses once per level). A text it takes is pure ASCII.
std::optional<Message> read_plain_json(std::string_view text);

// True when the text is exactly what to_wire_json writes for the value it
// reads as: the writer's ", " and ": " and no other white space, texts with the
// writer's escapes only (lower-case \uXXXX for control characters, DEL and
// beyond ASCII), integers of up to 18 digits without a leading zero or "-0",
// floats in the writer's shortest form, no key twice in an object and at most
// MAX_FORM_KEYS keys, within MAX_NESTING. Parsing such a text and writing it
// again gives the same bytes, so it can be passed on as it is. False only
// costs the caller the parse: it never says anything about validity.
inline constexpr std::size_t MAX_FORM_KEYS = 32;  // our objects have at most 9
bool is_wire_form(std::string_view text);

}  // namespace wt
