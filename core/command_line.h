// The program's command line: `--help` and `--version` print their text (in the
// language of this run) and end the program with status 0 before any window opens
// or any file is written; `--lang de|en` chooses the language of this run;
// `--replay FILE` (or `--replay=FILE`) starts the game on that replay alone; any
// other argument is refused with one line and status 2.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/translation.h"

namespace wt {

struct CommandLineResult {
  bool run_game = true;  // false: print `text` and exit with `exit_code`
  std::string text;      // ends with a newline
  int exit_code = 0;
  bool to_stderr = false;
  std::optional<Language> language;  // --lang, when given
  std::string replay_file;           // --replay FILE: the game shows only that replay
};

// The language --lang names, or nullopt (none given, or one that is not "de" or
// "en", which parse_command_line refuses). Read first, so that the texts of
// parse_command_line are already in that language.
std::optional<Language> language_argument(std::span<const std::string_view> args);

// args without the program name; version is the build's version ("2.0.0").
CommandLineResult parse_command_line(std::span<const std::string_view> args, std::string_view version);

}  // namespace wt
