/*
 * Turns what the lobby's fields, dialogs and buttons hold into valid settings and into the
 * captions shown for them, without keeping any state between calls. Typed numbers pass through one
 * strict integer reader, and each caller then decides what an unreadable text means: the default
 * target, or no change at all. Limits and defaults come from the constants in the header.
 */
#include "ui/lobby_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/translation.h"
#include "core/utf8.h"

namespace wt {
namespace {

// A whole number written with digits only (an optional sign), nothing else.
std::optional<long long> read_integer(std::string_view text) {
  const std::string trimmed = utf8::trim(text);
  long long value = 0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  // from_chars accepts a minus sign but no plus, so the plus is skipped by hand: "+5" reads as 5,
  // while a lone "+" leaves an empty range and fails.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // Checking end against last rejects trailing text such as "12a". A number too large for long
  // long also gives an error, so it counts as no number and is not clamped to the maximum.
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

int clamp_target(long long value) {
  return static_cast<int>(std::clamp<long long>(value, LOBBY_MIN_TARGET, LOBBY_MAX_TARGET));
}

// Rounds to the nearest whole number, where a cast would cut the decimals off: 9.6 becomes "10".
std::string whole(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::string step_target_field(std::string_view field, int delta) {
  const long long current = read_integer(field).value_or(LOBBY_DEFAULT_TARGET);
  // A field holds at most two digits; the first clamp keeps any value sane.
  // Each button holds only its own end: "-5" keeps at least 1 (a typed 99
  // becomes 94), "+5" at most 50.
  const long long stepped = std::clamp<long long>(current, -1000, 1000) + delta;
  // For example "3" with -5 gives "1", "48" with +5 gives "50", and an empty field with +5 gives
  // "20".
  return std::to_string(delta < 0 ? std::max<long long>(stepped, LOBBY_MIN_TARGET)
                                   : std::min<long long>(stepped, LOBBY_MAX_TARGET));
}

double hosting_target_height(std::string_view field) {
  const auto value = read_integer(field);
  return value ? clamp_target(*value) : LOBBY_DEFAULT_TARGET;
}

std::optional<double> dialog_target_height(const std::optional<std::string>& answer) {
  if (!answer) return std::nullopt;
  const auto value = read_integer(*answer);
  if (!value) return std::nullopt;
  return clamp_target(*value);
}

double next_drop_time(double current) {
  const auto* begin = std::begin(DROP_TIMES);
  const auto* end = std::end(DROP_TIMES);
  // The exact comparison of doubles works because 5, 10 and 15 are stored without rounding. A time
  // such as 7.5 is not found and takes index 3 / 2 = 1, so the click leads to 15.
  const auto* at = std::find(begin, end, current);
  std::size_t index = at == end ? std::size(DROP_TIMES) / 2 : static_cast<std::size_t>(at - begin);
  return DROP_TIMES[(index + 1) % std::size(DROP_TIMES)];
}

BattleMode other_mode(BattleMode mode) { return mode == BattleMode::Race ? BattleMode::Survival : BattleMode::Race; }

std::string mode_caption(BattleMode mode) { return trf("Modus: {mode}", {battle_mode_name(mode)}); }

std::string drop_time_caption(double seconds) { return trf("Drop-Zeit: {seconds}s", {whole(seconds)}); }

std::string target_caption(double blocks) { return trf("Ziel: {blocks} Blöcke", {whole(blocks)}); }

std::string default_server_name(std::string_view player_name) { return trf("{name}'s Turm", {player_name}); }

// The field is trimmed before the test, so one holding only spaces also gets the default name.
std::string hosting_server_name(std::string_view field, std::string_view player_name) {
  std::string name = utf8::trim(field);
  return name.empty() ? default_server_name(player_name) : name;
}

std::optional<std::string> pasted_room_code(std::string_view clipboard) {
  if (clipboard.empty()) return std::nullopt;
  // The cut comes before the trim, so leading spaces use up some of the 16 characters. A clipboard
  // of spaces alone gives an empty code, not nullopt.
  return utf8::trim(utf8::cut(clipboard, ROOM_CODE_FIELD_CHARS));
}

std::string couch_input_hint(std::size_t pads) {
  if (pads == 0) return tr("Spieler 2 braucht ein Gamepad: bitte eines anschließen!");
  if (pads == 1) return tr("Spieler 1: Tastatur und Maus  |  Spieler 2: Gamepad");
  return tr("Spieler 1: Tastatur, Maus oder Gamepad 1  |  Spieler 2: Gamepad 2");
}

}  // namespace wt
