// Text rules of the stored records: names are trimmed of surrounding whitespace and
// cut to a number of characters (Unicode code points of UTF-8 text, never bytes),
// and time stamps are local time as "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wt {

// Removes surrounding whitespace: ASCII white space and the Unicode space characters
// (no-break space, ideographic space, line and paragraph separators, ...).
std::string_view trimmed(std::string_view text);

// Number of code points in UTF-8 text; a byte that starts no valid sequence counts as one.
std::size_t code_point_count(std::string_view text);

// The first max_code_points code points of the text.
std::string cut_to(std::string_view text, std::size_t max_code_points);

// Trimmed and cut; when nothing is left, the fallback (itself not cut).
std::string clean_name(std::string_view text, std::size_t max_code_points, std::string_view fallback = {});

bool is_valid_utf8(std::string_view text);

// Local time of the given wall-clock second, as "%Y-%m-%d %H:%M:%S".
std::string local_time_text(double wall_seconds);
// The current local time from the game clock, in the same form.
std::string local_time_now_text();

}  // namespace wt
