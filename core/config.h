// Process-wide configuration: constants of the game, the three program folders
// and the settings read from the environment once at start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/translation.h"

namespace wt {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  constexpr bool operator==(const Rgb&) const = default;
};

// Identity and timing.
inline constexpr std::string_view GAME_TITLE = "Wimzel Towers";
inline constexpr std::string_view GAME_SUBTITLE = tr_noop("Das bunte Physik-Tower Battle!");
inline constexpr int SCREEN_WIDTH = 1280;  // design width, world pixels
inline constexpr int SCREEN_HEIGHT = 860;  // design height, world pixels
inline constexpr int FPS = 60;

// A battle room's defaults: the race target and the time before a piece drops by itself.
inline constexpr double DEFAULT_TARGET_HEIGHT = 15.0;  // blocks
inline constexpr double DEFAULT_DROP_SECONDS = 10.0;   // s

// Palette.
inline constexpr Rgb BG_COLOR{244, 248, 253};
inline constexpr Rgb PANEL_BG{255, 255, 255};
inline constexpr Rgb PANEL_BORDER{220, 230, 244};
inline constexpr Rgb TEXT_COLOR{42, 54, 76};
inline constexpr Rgb TEXT_MUTED{130, 145, 168};
inline constexpr Rgb ACCENT_COLOR{120, 160, 255};
inline constexpr Rgb ACCENT_PINK{255, 140, 180};
inline constexpr Rgb ACCENT_MINT{110, 225, 180};
inline constexpr Rgb SUCCESS_COLOR{95, 215, 160};
inline constexpr Rgb DANGER_COLOR{255, 115, 135};
inline constexpr Rgb WARNING_COLOR{255, 195, 80};

// Pastel colour of each piece letter, in the order I, O, T, L, J, S, Z.
struct PastelEntry {
  char letter;
  Rgb color;
};
inline constexpr std::array<PastelEntry, 7> PASTEL_COLORS{{
    {'I', {135, 225, 245}},
    {'O', {255, 235, 130}},
    {'T', {215, 175, 255}},
    {'L', {255, 190, 140}},
    {'J', {160, 200, 255}},
    {'S', {155, 240, 190}},
    {'Z', {255, 160, 180}},
}};
// Colour of a piece letter; an unknown letter gets the first accent.
Rgb pastel_color(char letter);

// Baseplate and blocks (world pixels).
inline constexpr int BASEPLATE_WIDTH = 290;
inline constexpr int BASEPLATE_HEIGHT = 28;
inline constexpr int BASEPLATE_X = SCREEN_WIDTH / 2;
inline constexpr int BASEPLATE_Y = 740;
inline constexpr Rgb BASEPLATE_COLOR{185, 205, 225};
inline constexpr Rgb BASEPLATE_BORDER_COLOR{150, 175, 200};
inline constexpr int BLOCK_SIZE = 36;

// Physics.
inline constexpr double GRAVITY_X = 0.0;
inline constexpr double GRAVITY_Y = 900.0;  // world pixels per second squared, downward
inline constexpr double PHYSICS_FRICTION = 1.3;
inline constexpr double PHYSICS_ELASTICITY = 0.06;
inline constexpr double BASEPLATE_ELASTICITY = 0.05;
inline constexpr double PHYSICS_DAMPING = 0.99;
inline constexpr double BLOCK_DENSITY = 1.0;

// Program folders.
struct Folders {
  std::string base_dir;    // folder of the executable
  std::string assets_dir;  // read-only assets
  std::string data_dir;    // writable settings, session, key and database files
};

// Looks up an environment variable; nullopt when it is not set at all.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;
std::optional<std::string> process_env(const char* name);
// Sets an environment variable of this process (tools that take VAR=VALUE).
void set_process_env(const std::string& name, const std::string& value);

// Chooses the folders for a program living in base_dir. resource_assets is the
// installed resource folder's assets folder, tried first (empty: none). When that
// resource folder exists the game counts as installed and keeps its data in the
// per-user folder ($XDG_DATA_HOME or ~/.local/share, /wimzel-towers); a portable
// copy keeps it beside the program when that folder is writable.
Folders compute_folders(const std::string& base_dir, const std::string& resource_assets,
                        const EnvLookup& env = process_env);

// The folders of this process, computed on first use.
const Folders& folders();
const std::string& BASE_DIR();
const std::string& ASSETS_DIR();
const std::string& DATA_DIR();
// ASSETS_DIR as folders() chooses it, without the write probe that finds DATA_DIR
// (for --help, which writes nothing).
std::string find_assets_dir();

struct EnvSettings {
  std::string db_host;
  int db_port = 3306;
  std::string db_user;
  std::string db_name;
  std::string db_password;
  int default_network_port = 5555;
  std::string default_host_ip = "localhost";
  // The game server rooms and quick matches go through (WT_GAME_SERVER or the
  // deployment's default); empty host: none, the game hosts rooms itself.
  std::string game_server_host;
  int game_server_port = 5555;
  // A file of authorities trusted for the game server besides the system's
  // (WT_GAME_SERVER_CA), for a server among friends with its own authority.
  std::string game_server_ca;
};

// "host", "host:port" or "[v6 address]:port": host and port (default_port when
// none is given); nullopt when the text is not of that form.
std::optional<std::pair<std::string, int>> parse_host_port(std::string_view text, int default_port);

struct EnvParseResult {
  EnvSettings settings;
  std::string error;  // empty on success; otherwise one German line naming the variable
};

EnvParseResult parse_env_settings(const EnvLookup& env = process_env);

// The settings of this process, read once on first use. A bad port was already
// reported by load_env_settings_or_exit in main.
const EnvSettings& env_settings();

// Reads the environment at start; prints the problem and exits with status 2
// when a port variable is not a whole number from 1 to 65535.
void load_env_settings_or_exit();

}  // namespace wt
