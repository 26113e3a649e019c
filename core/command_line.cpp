/*
 * Turns the arguments into one CommandLineResult and leaves printing and exiting to the caller.
 * The parser looks for help and version first, then consumes leading language pairs and accepts at
 * most one replay; whatever is left over becomes a refusal. Texts are translated as they are
 * built, so the language has to be set between language_argument and parse_command_line.
 */
#include "core/command_line.h"

#include "core/config.h"
#include "core/translation.h"

namespace wt {
namespace {

std::string help_text() {
  return std::string(GAME_TITLE) + " - " + tr(GAME_SUBTITLE.data()) +
         "\n"
         "\n" +
         tr("Aufruf: wimzel-towers [OPTION]\n"
            "\n"
            "  -h, --help       Diese Hilfe zeigen\n"
            "  -v, --version    Die Version zeigen\n"
            "  --lang de|en     Sprache: Deutsch oder Englisch (sonst die gewählte,\n"
            "                   beim ersten Start die des Systems)\n"
            "  --replay DATEI   Eine Wiederholung (.wtr) abspielen\n"
            "\n"
            "Ohne Option startet das Spiel. Einstellungen, Sitzung, lokale Datenbank und das\n"
            "Protokoll (wimzel-towers.log, dazu die drei letzten Läufe) liegen im Datenordner:\n"
            "neben dem Programm, bei einer Installation in $XDG_DATA_HOME/wimzel-towers\n"
            "(sonst ~/.local/share/wimzel-towers).\n"
            "\n"
            "Umgebungsvariablen: DB_HOST, DB_PORT, DB_USER, DB_NAME, DB_PASSWORD,\n"
            "DEFAULT_NETWORK_PORT, DEFAULT_HOST_IP, DISCOVERY_BROADCAST_IP.\n");
}

// The refused argument as one short, printable line: control characters (a
// newline among them) become '?', and a long argument is cut at 60 bytes.
std::string shown_argument(std::string_view arg) {
  constexpr std::size_t MAX_SHOWN = 60;
  std::string shown(arg.substr(0, MAX_SHOWN));
  for (char& c : shown) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative, count
    // as below 0x20 and turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  // Tests the full argument, since shown is already cut: 60 bytes appear whole, 61 become 60 and
  // the dots.
  if (arg.size() > MAX_SHOWN) shown += "...";
  return shown;
}

}  // namespace

std::optional<Language> language_argument(std::span<const std::string_view> args) {
  // The bound keeps args[i + 1] in range, so a --lang at the very end gives nullopt.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--lang") return parse_language(args[i + 1]);
  }
  return std::nullopt;
}

CommandLineResult parse_command_line(std::span<const std::string_view> args, std::string_view version) {
  // Help and version win wherever they stand, even beside arguments that would be refused: "--lang
  // xx -h" prints the help.
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") return {false, help_text(), 0, false, {}, {}};
    if (arg == "--version" || arg == "-v") {
      return {false, std::string(GAME_TITLE) + " " + std::string(version) + "\n", 0, false, {}, {}};
    }
  }
  CommandLineResult run;
  std::size_t i = 0;
  // "--lang X" pairs, then at most one replay; the first other argument is refused.
  while (i + 1 < args.size() && args[i] == "--lang" && parse_language(args[i + 1])) {
    run.language = parse_language(args[i + 1]);
    i += 2;
  }
  if (i == args.size()) return run;
  // The loop took the valid pairs, so the value here is unknown or missing; a missing one shows as
  // empty quotes.
  if (args[i] == "--lang") {
    const std::string value = i + 1 < args.size() ? shown_argument(args[i + 1]) : std::string();
    return {false, trf("Unbekannte Sprache: \"{value}\" (--lang de oder --lang en)\n", {value}), 2, true, {}, {}};
  }
  // The file must be the last argument: with anything after it, --replay itself is refused below.
  if (i + 2 == args.size() && args[i] == "--replay" && !args[i + 1].empty()) {
    run.replay_file = std::string(args[i + 1]);
    return run;
  }
  // 9 is the length of "--replay=", so an empty name does not pass.
  if (i + 1 == args.size() && args[i].starts_with("--replay=") && args[i].size() > 9) {
    run.replay_file = std::string(args[i].substr(9));
    return run;
  }
  if (i + 1 == args.size() && args[i] == "--replay") {
    return {false, tr("Zu --replay fehlt die Datei (wimzel-towers --replay DATEI)\n"), 2, true, {}, {}};
  }
  return {false,
          trf("Unbekannte Option: {option} (wimzel-towers --help zeigt alle Optionen)\n", {shown_argument(args[i])}),
          2,
          true,
          {},
          {}};
}

}  // namespace wt
