// The uninstall action: starts the installed uninstall script, if any, without
// waiting for it; on systems other than Windows a desktop notification is sent
// when no script is installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wt {

// What the action starts on systems other than Windows: "bash <script> -y" for
// the first script present of ~/.local/share/wimzel-towers/uninstall.sh,
// <base_dir>/uninstall.sh and, for a game installed under a prefix,
// <base_dir>/../share/wimzel-towers/uninstall.sh; else the "notify-send"
// notification.
std::vector<std::string> uninstall_command(const std::string& home, const std::string& base_dir);

// The Windows script: %LOCALAPPDATA%\Programs\WimzelTowers\Uninstall.bat (skipped
// when the variable is unset or empty), else Uninstall.bat in base_dir.
std::optional<std::string> windows_uninstall_script(const std::optional<std::string>& local_app_data,
                                                    const std::string& base_dir);

// The command line for CreateProcess with cmd.exe as the program: the script runs
// through "/d /s /c" inside double quotes, where &, |, <, >, ^, ( and ) are plain
// characters. nullopt for a path with a double quote or a percent sign, which cmd
// would read as quoting or variable expansion.
std::optional<std::string> windows_uninstall_command_line(const std::string& script);

// Starts the action for this system. True when a process was started. The caller
// ends the program in every case.
bool trigger_uninstaller();

}  // namespace wt
