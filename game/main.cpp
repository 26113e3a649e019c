// Entry of the game: the command line, configuration, the log, then the application.
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/command_line.h"
#include "core/config.h"
#include "core/log.h"
#include "core/version.h"
#include "data/database.h"
#include "game/app.h"

int main(int argc, char** argv) {
  // --help and --version end here: no window, nothing written.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const wt::CommandLineResult command = wt::parse_command_line(args, wt::game_version());
  if (!command.run_game) {
    std::fputs(command.text.c_str(), command.to_stderr ? stderr : stdout);
    return command.exit_code;
  }

  wt::load_env_settings_or_exit();
  wt::start_logging();
  (void)wt::db();  // chooses the backend (up to 3 s per MySQL host) before any window opens
  const int status = wt::run_application(command.replay_file);
  wt::close_log();
  return status;
}
