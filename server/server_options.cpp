/*
 * Turns the command line into a filled ServerOptions, or into a text and exit code with which the
 * process should end. The arguments are read once from left to right, and the first one that ends
 * the run or cannot be used decides the result. Each option that takes a value is looked up by
 * name, which yields a pointer to the field to fill, and its value is checked before anything is
 * written there. Nothing is printed here; the caller does that.
 */
#include "server/server_options.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace wt {
namespace {

constexpr std::string_view HELP =
    "Aufruf: wimzel-towers-server [Optionen]\n"
    "Spielserver für Wimzel Towers: Räume mit Code, schnelles Spiel, keine Portfreigabe bei den Spielern.\n"
    "\n"
    "  --bind ADRESSE            Adresse, auf der der Server lauscht (Standard 0.0.0.0)\n"
    "  --port PORT               TCP-Port (Standard 5555; 0 = ein freier Port)\n"
    "  --public-address HOST[:PORT]\n"
    "                            wie andere Serverprozesse diesen erreichen (Weiterleitungen)\n"
    "  --tls-cert DATEI          Zertifikatskette (PEM, vollständige Kette), bei SIGHUP neu gelesen\n"
    "  --tls-key DATEI           der Schlüssel dazu (PEM)\n"
    "  --no-tls                  ohne Verschlüsselung, nur für Messungen: Spiele verbinden sich so nicht\n"
    "  --accounts-file DATEI     Konten in dieser SQLite-Datei, wenn keine Datenbank (DB_HOST) gesetzt ist;\n"
    "                            ohne beides nimmt der Server keine Anmeldungen an\n"
    "  --account-workers N       Threads für Passwortprüfungen (Standard 2)\n"
    "  --token-lifetime S        Sekunden, die eine Anmeldung gilt (Standard 43200 = 12 Stunden)\n"
    "  --threads N               Ereignisschleifen (Standard: eine je Prozessorkern)\n"
    "  --max-connections N       Verbindungen insgesamt (Standard 20000; 0 = unbegrenzt)\n"
    "  --max-per-address N       Verbindungen je Adresse (Standard 16; 0 = unbegrenzt)\n"
    "  --rooms-per-minute N      neue Räume je Adresse und Minute (Standard 20; 0 = unbegrenzt)\n"
    "  --lines-per-second N      Zeilen je Spieler und Sekunde (Standard 60; 0 = unbegrenzt)\n"
    "  --choose-timeout S        Sekunden bis zur ersten Anfrage (Standard 10)\n"
    "  --quick-match-patience S  Sekunden bis \"noch allein\" beim schnellen Spiel (Standard 60)\n"
    "  --help                    diese Hilfe\n"
    "  --version                 die Version\n"
    "\n"
    "Meldungen gehen zeilenweise mit Stufe nach stderr. SIGTERM: keine neuen Räume,\n"
    "laufende Duelle werden benachrichtigt, Ende nach höchstens 10 Sekunden.\n";

// Accepts only a whole decimal number within low and high, both included. from_chars skips no
// leading spaces and takes no plus sign, reports overflow as an error, and stops at the first
// foreign character, so the end check is what refuses "60s".
std::optional<int> parse_int(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// Adds the newline that the exit text must end with, so callers pass their message without one.
ServerCommandLineExit refuse(std::string text) { return {std::move(text) + "\n", 2, true}; }

ServerCommandLineExit bad_value(std::string_view name, std::string_view value) {
  return refuse("wimzel-towers-server: ungültiger Wert für " + std::string(name) + ": '" + std::string(value) + "'");
}

// One row of the table of numeric options. The target points into the options being built or at a
// local of the parsing loop, so a row must not outlive the pass that made it.
struct IntOption {
  std::string_view name;
  int* target;
  int low, high;
};

}  // namespace

std::variant<ServerOptions, ServerCommandLineExit> parse_server_options(std::span<const std::string_view> args,
                                                                        std::string_view version) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes effect as soon as it is reached: a bad option before it is refused first, and whatever
    // follows is not looked at. After an option still waiting for its value, as in "--bind
    // --help", it is taken as that value instead.
    if (arg == "--help" || arg == "-h") return ServerCommandLineExit{std::string(HELP), 0, false};
    if (arg == "--version") return ServerCommandLineExit{"wimzel-towers-server " + std::string(version) + "\n", 0, false};
    if (arg == "--no-tls") {
      options.no_tls = true;
      continue;
    }
    // Every other option takes a value, as "--name value" or "--name=value".
    std::string_view name = arg;
    // Being optional keeps "--port=" (a value that is empty, refused below) apart from "--port"
    // (no value yet, so the next argument is taken).
    std::optional<std::string_view> value;
    // Splits at the first '=' only, so "--tls-key=a=b" gives the name "--tls-key" and the value
    // "a=b".
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    // Landing place for the options stored as chrono seconds, which an int pointer cannot reach.
    // The table is built anew in each pass because it holds this variable's address.
    int seconds = 0;
    const IntOption numbers[] = {
        {"--port", &options.port, 0, 65535},
        {"--threads", &options.threads, 0, 256},
        {"--max-connections", &options.max_connections, 0, 10'000'000},
        {"--max-per-address", &options.max_per_address, 0, 10'000'000},
        {"--rooms-per-minute", &options.rooms_per_address_per_minute, 0, 10'000'000},
        {"--lines-per-second", &options.lines_per_second, 0, 100'000},
        {"--choose-timeout", &seconds, 1, 3600},
        {"--quick-match-patience", &seconds, 1, 3600},
        {"--token-lifetime", &seconds, 1, 30 * 24 * 3600},
        {"--account-workers", &options.account_workers, 1, 64},
    };
    const IntOption* number_option = nullptr;
    for (const IntOption& o : numbers) {
      if (o.name == name) number_option = &o;
    }
    std::string* text_option = name == "--bind"             ? &options.bind
                               : name == "--public-address" ? &options.public_address
                               : name == "--tls-cert"       ? &options.tls_chain_file
                               : name == "--tls-key"        ? &options.tls_key_file
                               : name == "--accounts-file"  ? &options.accounts_file
                                                            : nullptr;
    // Flags given with a value, such as "--no-tls=1", end up here too, since they are matched
    // above only as whole arguments.
    if (number_option == nullptr && text_option == nullptr) {
      return refuse("wimzel-towers-server: unbekannte Option '" + std::string(arg) + "' (--help zeigt alle)");
    }
    if (!value) {
      if (i + 1 >= args.size()) return refuse("wimzel-towers-server: " + std::string(name) + " braucht einen Wert");
      // Moves i past the value; otherwise the next pass would read it as an option.
      value = args[++i];
    }
    if (text_option != nullptr) {
      // The limit counts bytes, not characters, so a path with umlauts reaches it sooner.
      if (value->empty() || value->size() > 255) return bad_value(name, *value);
      *text_option = std::string(*value);
      continue;
    }
    const std::optional<int> number = parse_int(*value, number_option->low, number_option->high);
    if (!number) return bad_value(name, *value);
    *number_option->target = *number;
    // At most one of these three matches, and only after the range check has passed. A repeated
    // option simply overwrites the earlier value, so the last one wins.
    if (name == "--choose-timeout") options.choose_timeout = std::chrono::seconds(seconds);
    if (name == "--quick-match-patience") options.quick_match_patience = std::chrono::seconds(seconds);
    if (name == "--token-lifetime") options.token_lifetime = std::chrono::seconds(seconds);
  }
  return options;
}

}  // namespace wt
