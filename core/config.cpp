/*
 * Works out where the program lives, which folders hold its assets and writable data, and which
 * settings the environment gives, then keeps both results for the life of the process. The folder
 * path runs from the executable's location through the resource folder to compute_folders, which
 * folders() calls once. The settings path runs through parse_env_settings, whose result sits in
 * one static that env_settings and load_env_settings_or_exit share. Variables must therefore be
 * set before the first of those two calls. Lookups go through an EnvLookup, so both computations
 * can run on a substitute environment.
 */
#include "core/config.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/log.h"
#include "core/utf8.h"

#ifndef WT_DEFAULT_DB_HOST
// Used when DB_HOST is unset; a build that defines the macro itself keeps its own value, as with
// the three below.
#define WT_DEFAULT_DB_HOST ""
#endif
#ifndef WT_DEFAULT_DB_USER
#define WT_DEFAULT_DB_USER ""
#endif
#ifndef WT_DEFAULT_DB_NAME
#define WT_DEFAULT_DB_NAME ""
#endif
#ifndef WT_DEFAULT_GAME_SERVER
#define WT_DEFAULT_GAME_SERVER ""
#endif

namespace fs = std::filesystem;

namespace wt {

// The match is case-sensitive: 'I' finds its entry, 'i' falls through to the accent.
Rgb pastel_color(char letter) {
  for (const auto& e : PASTEL_COLORS) {
    if (e.letter == letter) return e.color;
  }
  return ACCENT_COLOR;
}

// Copies the value at once, because the pointer from getenv may become invalid when the
// environment changes. A variable set to nothing yields an empty string, not nullopt.
std::optional<std::string> process_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// Replaces an existing value. An empty value removes the variable on Windows but leaves it set and
// empty elsewhere. Settings already cached by env_result do not change.
void set_process_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

namespace {

// Creates, writes and deletes a probe file; true when all of it worked.
bool folder_is_writable(const fs::path& dir) {
  const fs::path probe = dir / ".write_test";
  {
    // The inner scope ends the stream before the final remove, since Windows refuses to delete an
    // open file.
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << '1';
    // Closing explicitly flushes the byte, so a full disk shows in the stream state; the
    // destructor would swallow that failure.
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(probe, ec);
      return false;
    }
  }
  std::error_code ec;
  // remove returns false without an error when the file is already gone, so both results are
  // checked.
  return fs::remove(probe, ec) && !ec;
}

fs::path home_folder(const EnvLookup& env) {
#ifdef _WIN32
  if (auto profile = env("USERPROFILE"); profile && !profile->empty()) return fs::path(*profile);
#endif
  auto home = env("HOME");
  if (home && !home->empty()) return fs::path(*home);
  return fs::path("/");
}

fs::path per_user_folder(const EnvLookup& env) {
#ifdef _WIN32
  auto appdata = env("APPDATA");
  fs::path root = (appdata && !appdata->empty()) ? fs::path(*appdata) : home_folder(env);
  return root / "WimzelTowers";
#else
  // XDG_DATA_HOME replaces ~/.local/share; a relative value is invalid there and ignored.
  auto xdg = env("XDG_DATA_HOME");
  // An empty value is not absolute either, so it also leads to the home folder.
  if (xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / "wimzel-towers";
  return home_folder(env) / ".local" / "share" / "wimzel-towers";
#endif
}

// An installed game has its resource folder (<prefix>/share/wimzel-towers, the
// parent of resource_assets) beside bin/. It never writes beside the program, even
// where bin/ is writable (~/.local/bin), so player data stays out of bin/.
bool is_installed(const std::string& resource_assets) {
  if (resource_assets.empty()) return false;
  std::error_code ec;
  return fs::is_directory(fs::path(resource_assets).parent_path(), ec);
}

std::string executable_folder() {
  std::error_code ec;
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // A return value equal to the buffer size means the path was cut off, so the buffer doubles
    // and the call repeats; a smaller value is the length without the terminator.
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return fs::current_path(ec).string();
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);
  }
  return utf8::from_wide(fs::path(name).parent_path().native());
#else
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable link the working directory stands in for the program folder.
  if (ec || exe.empty()) return fs::current_path(ec).string();
  return exe.parent_path().string();
#endif
}

// Parses a decimal port 1..65535; the whole text must be the number.
std::optional<int> parse_port(const std::string& text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  // from_chars takes no leading space or plus sign and stops at the first non-digit: "80a" fails
  // on ptr, "70000" on the range, and an empty text or an overflow on ec.
  if (ec != std::errc() || ptr != last || value < 1 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

namespace {

// Returns the first candidate that exists as a folder. If none does, the first one is returned
// anyway, so callers get a path that may not exist.
std::string choose_assets_dir(const std::string& base_dir, const std::string& resource_assets) {
  std::vector<fs::path> candidates;
  if (!resource_assets.empty()) candidates.emplace_back(resource_assets);
  candidates.push_back(fs::path(base_dir) / "assets");
  candidates.push_back(fs::path(base_dir) / "_internal" / "assets");
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::is_directory(c, ec)) return c.string();
  }
  return candidates.front().string();
}

std::string resource_assets_for(const std::string& base) {
#ifdef _WIN32
  // The installer writes Uninstall.bat beside the program and the assets into
  // its folder; a portable copy has no such script and keeps its data beside itself.
  std::error_code ec;
  const bool installed = fs::is_regular_file(fs::path(utf8::to_wide(base)) / L"Uninstall.bat", ec);
  return installed ? base + "\\assets" : std::string();
#else
  // An installed game keeps its resources in <prefix>/share/wimzel-towers.
  return (fs::path(base).parent_path() / "share" / "wimzel-towers" / "assets").string();
#endif
}

}  // namespace

Folders compute_folders(const std::string& base_dir, const std::string& resource_assets,
                        const EnvLookup& env) {
  Folders f;
  f.base_dir = base_dir;
  f.assets_dir = choose_assets_dir(base_dir, resource_assets);

  // The order matters: for an installed game the short circuit skips the probe, so nothing is
  // written beside the program.
  if (!is_installed(resource_assets) && folder_is_writable(base_dir)) {
    f.data_dir = base_dir;
  } else {
    const fs::path user = per_user_folder(env);
    std::error_code ec;
    fs::create_directories(user, ec);
    // ec is tested rather than create_directories' result, which is false for a folder that
    // already exists. If the per-user folder cannot be had, base_dir is used even though it may
    // not be writable.
    f.data_dir = (!ec && fs::is_directory(user, ec)) ? user.string() : base_dir;
  }
  return f;
}

const Folders& folders() {
  static const Folders f = [] {
    const std::string base = executable_folder();
    return compute_folders(base, resource_assets_for(base));
  }();
  return f;
}

// Repeats the search on each call and leaves the static in folders() untouched.
std::string find_assets_dir() {
  const std::string base = executable_folder();
  return choose_assets_dir(base, resource_assets_for(base));
}

const std::string& BASE_DIR() { return folders().base_dir; }
const std::string& ASSETS_DIR() { return folders().assets_dir; }
const std::string& DATA_DIR() { return folders().data_dir; }

std::optional<std::pair<std::string, int>> parse_host_port(std::string_view text, int default_port) {
  std::string_view host = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // "[::1]:5555" has its bracket at 4, so the host is the three characters "::1" and the port
    // text "5555".
    host = text.substr(1, close - 1);
    const std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    if (text.find(':') != colon) return std::nullopt;  // a bare v6 address needs its brackets
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  // A colon can reach this test only from inside brackets. The cast keeps isalnum defined for
  // bytes above 127, which may be negative as char.
  const bool host_ok = !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_';
  });
  if (!host_ok) return std::nullopt;
  int value = default_port;
  if (!port.empty()) {
    const std::optional<int> parsed = parse_port(std::string(port));
    if (!parsed) return std::nullopt;
    value = *parsed;
  }
  return std::pair{std::string(host), value};
}

EnvParseResult parse_env_settings(const EnvLookup& env) {
  EnvParseResult r;
  EnvSettings& s = r.settings;
  // value_or replaces only an unset variable; one set to an empty string overrides the default.
  s.db_host = env("DB_HOST").value_or(WT_DEFAULT_DB_HOST);
  s.db_user = env("DB_USER").value_or(WT_DEFAULT_DB_USER);
  s.db_name = env("DB_NAME").value_or(WT_DEFAULT_DB_NAME);
  s.db_password = env("DB_PASSWORD").value_or("");
  s.default_host_ip = env("DEFAULT_HOST_IP").value_or("localhost");
  const std::string game_server = env("WT_GAME_SERVER").value_or(WT_DEFAULT_GAME_SERVER);
  s.game_server_ca = env("WT_GAME_SERVER_CA").value_or("");
  if (!game_server.empty()) {
    // The port field still holds its default here and serves as the fallback: "spiel:7000" stores
    // 7000, "spiel" keeps 5555.
    if (const auto address = parse_host_port(game_server, s.game_server_port)) {
      s.game_server_host = address->first;
      s.game_server_port = address->second;
    } else {
      r.error =
          trf("Ungültiger Wert für WT_GAME_SERVER: \"{value}\" (erwartet wird Host oder Host:Port)", {game_server});
    }
  }

  struct PortVar {
    const char* name;
    int* target;
  };
  for (PortVar v : {PortVar{"DB_PORT", &s.db_port}, PortVar{"DEFAULT_NETWORK_PORT", &s.default_network_port}}) {
    auto text = env(v.name);
    if (!text) continue;
    if (auto port = parse_port(*text)) {
      *v.target = *port;
    } else if (r.error.empty()) {
      r.error = trf("Ungültiger Wert für {name}: \"{value}\" (erwartet wird eine ganze Zahl von 1 bis 65535)",
                    {v.name, *text});
    }
  }
  return r;
}

namespace {
const EnvParseResult& env_result() {
  static const EnvParseResult r = parse_env_settings();
  return r;
}
}  // namespace

const EnvSettings& env_settings() { return env_result().settings; }

void load_env_settings_or_exit() {
  const auto& r = env_result();
  if (!r.error.empty()) {
    log_line(r.error);
    // _Exit runs no destructors or atexit handlers, so the message has to be logged first.
    std::_Exit(2);
  }
}

}  // namespace wt
