#include "core/command_line.h"

#include "core/config.h"

namespace wt {
namespace {

std::string help_text() {
  return std::string(GAME_TITLE) + " - " + std::string(GAME_SUBTITLE) +
         "\n"
         "\n"
         "Aufruf: wimzel-towers [OPTION]\n"
         "\n"
         "  -h, --help       Diese Hilfe zeigen\n"
         "  -v, --version    Die Version zeigen\n"
         "  --replay DATEI   Eine Wiederholung (.wtr) abspielen\n"
         "\n"
         "Ohne Option startet das Spiel. Einstellungen, Sitzung, lokale Datenbank und das\n"
         "Protokoll (wimzel-towers.log, dazu die drei letzten Läufe) liegen im Datenordner:\n"
         "neben dem Programm, bei einer Installation in $XDG_DATA_HOME/wimzel-towers\n"
         "(sonst ~/.local/share/wimzel-towers).\n"
         "\n"
         "Umgebungsvariablen: DB_HOST, DB_PORT, DB_USER, DB_NAME, DB_PASSWORD,\n"
         "DEFAULT_NETWORK_PORT, DEFAULT_HOST_IP, DISCOVERY_BROADCAST_IP.\n";
}

// The refused argument as one short, printable line: control characters (a
// newline among them) become '?', and a long argument is cut at 60 bytes.
std::string shown_argument(std::string_view arg) {
  constexpr std::size_t MAX_SHOWN = 60;
  std::string shown(arg.substr(0, MAX_SHOWN));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (arg.size() > MAX_SHOWN) shown += "...";
  return shown;
}

}  // namespace

CommandLineResult parse_command_line(std::span<const std::string_view> args, std::string_view version) {
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") return {false, help_text(), 0, false, {}};
    if (arg == "--version" || arg == "-v") {
      return {false, std::string(GAME_TITLE) + " " + std::string(version) + "\n", 0, false, {}};
    }
  }
  if (args.empty()) return {};
  if (args.size() == 2 && args[0] == "--replay" && !args[1].empty()) return {true, {}, 0, false, std::string(args[1])};
  if (args.size() == 1 && args[0].starts_with("--replay=") && args[0].size() > 9) {
    return {true, {}, 0, false, std::string(args[0].substr(9))};
  }
  if (args.size() == 1 && args[0] == "--replay") {
    return {false, "Zu --replay fehlt die Datei (wimzel-towers --replay DATEI)\n", 2, true, {}};
  }
  return {false,
          "Unbekannte Option: " + shown_argument(args.front()) + " (wimzel-towers --help zeigt alle Optionen)\n", 2,
          true, {}};
}

}  // namespace wt
