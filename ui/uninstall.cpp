/*
 * Chooses an uninstall script by probing fixed places on disk, then starts it as a process that
 * outlives the caller. The choosing functions only look at the file system and build strings, and
 * they compile on every system; just starting the process differs by platform. trigger_uninstaller
 * ties the steps together: environment and base folder in, script or command chosen, process
 * started.
 */
#include "ui/uninstall.h"

#include <filesystem>
#include <system_error>

#include "core/config.h"
#include "core/process.h"
#include "core/translation.h"
#include "core/utf8.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace wt {
namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception; a
// folder is false too.
bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

#ifdef _WIN32
// Starts cmd.exe from the system folder (not looked up on PATH) in a console
// window of its own; the handles are closed at once, nobody waits for it.
bool start_windows_script(const std::string& script) {
  const auto line = windows_uninstall_command_line(script);
  if (!line) return false;
  wchar_t system_dir[MAX_PATH];
  const UINT len = GetSystemDirectoryW(system_dir, MAX_PATH);
  // The call returns 0 on failure and the needed size when the buffer is too small, so only a
  // length below MAX_PATH means the buffer holds the path.
  if (len == 0 || len >= MAX_PATH) return false;
  const std::wstring cmd = std::wstring(system_dir, len) + L"\\cmd.exe";
  // CreateProcessW may write into the command line, so it gets a modifiable string of its own.
  std::wstring command_line = utf8::to_wide(*line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(cmd.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                      nullptr, &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}
#endif

}  // namespace

std::vector<std::string> uninstall_command(const std::string& home, const std::string& base_dir) {
  // First hit wins. The last path is shortened as text only: base_dir "/usr/bin" gives
  // "/usr/share/wimzel-towers/uninstall.sh".
  for (const fs::path& script : {fs::path(home) / ".local" / "share" / "wimzel-towers" / "uninstall.sh",
                                 fs::path(base_dir) / "uninstall.sh",
                                 (fs::path(base_dir) / ".." / "share" / "wimzel-towers" / "uninstall.sh").lexically_normal()}) {
    if (is_file(script)) return {"bash", script.string(), "-y"};
  }
  return {"notify-send", "-i", "trash", "Wimzel Towers", tr("Wimzel Towers wurde deinstalliert.")};
}

std::optional<std::string> windows_uninstall_script(const std::optional<std::string>& local_app_data,
                                                    const std::string& base_dir) {
  // An empty value would make the path relative and search the current folder.
  if (local_app_data && !local_app_data->empty()) {
    const fs::path first = fs::path(*local_app_data) / "Programs" / "WimzelTowers" / "Uninstall.bat";
    if (is_file(first)) return first.string();
  }
  const fs::path second = fs::path(base_dir) / "Uninstall.bat";
  if (is_file(second)) return second.string();
  return std::nullopt;
}

std::optional<std::string> windows_uninstall_command_line(const std::string& script) {
  // C:\Games\Uninstall.bat becomes cmd.exe /d /v:off /s /c ""C:\Games\Uninstall.bat"".
  if (script.empty() || script.find_first_of("\"%") != std::string::npos) return std::nullopt;
  // /d: no AutoRun commands; /v:off: "!" is a plain character; /s: cmd removes
  // exactly the outer pair of quotes and runs the quoted path that remains.
  return "cmd.exe /d /v:off /s /c \"\"" + script + "\"\"";
}

bool trigger_uninstaller() {
#ifdef _WIN32
  const auto script = windows_uninstall_script(process_env("LOCALAPPDATA"), BASE_DIR());
  return script && start_windows_script(*script);
#else
  const auto home = process_env("HOME");
  ProcessOptions options;
  options.wait = false;
  // Without a usable HOME the search begins at "/". The result tells only that the process
  // started, not how the script ended.
  return run_process(uninstall_command(home && !home->empty() ? *home : "/", BASE_DIR()), options).started;
#endif
}

}  // namespace wt
