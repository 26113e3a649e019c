// Plain-text access to the desktop clipboard on Windows and Linux (X11 and
// Wayland). No single mechanism works everywhere, so each operation tries, in
// order: the media layer's clipboard, the Windows clipboard (Windows only), and
// the command-line tools wl-copy/wl-paste, xclip and xsel. Each tool runs
// without a shell and gets at most 0.5 s; a tool that hangs is killed and the
// next one is tried. Main thread only; it may block for 0.5 s per tool tried.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wt {

// True when some mechanism took the text (UTF-8).
bool copy_to_clipboard(std::string_view text);

// The clipboard's text without surrounding white space, as valid UTF-8 (broken
// bytes dropped); empty when there is none or nothing could be read.
std::string get_from_clipboard();

// The command-line tool step on its own, as the two operations above use it
// when the earlier mechanisms fail.
// Copy: the first tool on PATH that starts and exits in time took the text (its
// exit status is not looked at).
bool copy_with_tools(std::string_view text);
// Paste: the trimmed output of the first tool on PATH that exits with status 0
// in time, even when empty; nullopt when no tool did.
std::optional<std::string> paste_with_tools();

}  // namespace wt
