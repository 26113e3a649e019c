// Text rules of the stored records: names are trimmed of surrounding white space
// and cut to a number of characters (core/utf8: well-formed code points, never
// bytes; broken bytes are dropped first), and time stamps are local time as
// "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wt {

// Trimmed and cut to max_chars characters; when nothing is left, the fallback
// (itself not cut).
std::string clean_name(std::string_view text, std::size_t max_chars, std::string_view fallback = {});

// Local time of the given wall-clock second, as "%Y-%m-%d %H:%M:%S".
std::string local_time_text(double wall_seconds);
// The current local time from the game clock, in the same form.
std::string local_time_now_text();

}  // namespace wt
