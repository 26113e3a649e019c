// The program's command line: `--help` and `--version` print German text and end
// the program with status 0 before any window opens or any file is written; any
// other argument is refused with one line and status 2. `--replay FILE` (or
// `--replay=FILE`) starts the game on that replay alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace wt {

struct CommandLineResult {
  bool run_game = true;  // false: print `text` and exit with `exit_code`
  std::string text;      // ends with a newline
  int exit_code = 0;
  bool to_stderr = false;
  std::string replay_file;  // --replay FILE: the game shows only that replay
};

// args without the program name; version is the build's version ("2.0.0").
CommandLineResult parse_command_line(std::span<const std::string_view> args, std::string_view version);

}  // namespace wt
