// Entry of the game: the command line, configuration, the log, then the application.
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "core/command_line.h"
#include "core/config.h"
#include "core/log.h"
#include "core/translation.h"
#include "core/version.h"
#include "display/display_manager.h"
#include "game/app.h"

int main(int argc, char** argv) {
  // --help and --version end here: no window, nothing written. Their language is
  // --lang's, else the desktop's.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const std::optional<wt::Language> asked = wt::language_argument(args);
  wt::use_language(asked.value_or(wt::system_language()));
  const wt::CommandLineResult command = wt::parse_command_line(args, wt::game_version());
  if (!command.run_game) {
    std::fputs(command.text.c_str(), command.to_stderr ? stderr : stdout);
    return command.exit_code;
  }

  wt::load_env_settings_or_exit();
  wt::start_logging();
  // The game's language: --lang, else the player's choice in the settings, else the desktop's.
  // The catalogue is read now, before any thread runs, so that a switch later is instant.
  (void)wt::ensure_english_catalogue();
  if (!asked) {
    const std::optional<wt::Language> chosen = wt::parse_language(wt::saved_language_choice());
    wt::use_language(chosen.value_or(wt::system_language()));
  }
  const int status = wt::run_application(command.replay_file);
  wt::close_log();
  return status;
}
