// The settings controls of the lobby menu and the waiting room without a window:
// the target height steppers, the drop time cycle, the mode switch, the captions
// and the texts the player types or pastes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/battle_mode.h"
#include "core/computer_player.h"

namespace wt {

inline constexpr int LOBBY_MIN_TARGET = 1;       // blocks, what a host may choose
inline constexpr int LOBBY_MAX_TARGET = 50;
inline constexpr int LOBBY_TARGET_STEP = 5;      // blocks per "-5" / "+5"
inline constexpr int LOBBY_DEFAULT_TARGET = 15;
inline constexpr std::size_t ROOM_CODE_FIELD_CHARS = 16;
inline constexpr std::size_t SERVER_NAME_FIELD_CHARS = 24;

// What the lobby's computer tab keeps for the rest of the program's run, so a
// player who plays the computer again finds it as they left it: whether it was
// the tab on show when the lobby was left, the strength and the mode.
struct ComputerTabChoices {
  bool open = false;
  ComputerStrength strength = ComputerStrength::Medium;
  BattleMode mode = BattleMode::Race;
};

// What the lobby's tab for two players on this machine keeps for the rest of the
// program's run, so "Zurück zur Lobby" after a battle finds it ready for the
// rematch: whether it was on show, the mode, drop time, target and player 2's name.
inline constexpr std::size_t COUCH_NAME_FIELD_CHARS = 16;
struct CouchTabChoices {
  bool open = false;
  BattleMode mode = BattleMode::Race;
  double drop_seconds = 10.0;           // s
  int target_height = LOBBY_DEFAULT_TARGET;  // blocks
  std::string second_player = "Spieler 2";
};

// The line under the tab's start button: who plays with what, given the number
// of gamepads connected (player 2 needs one).
std::string couch_input_hint(std::size_t pads);

// The drop times to choose from, seconds.
inline constexpr double DROP_TIMES[] = {5.0, 10.0, 15.0};

// The target height field after "-5" (delta -5) or "+5" (delta +5): its value
// (trimmed; 15 when empty or not a number) plus delta; "-5" keeps it at least 1,
// "+5" at most 50 (hosting clamps the rest).
std::string step_target_field(std::string_view field, int delta);

// The target height a host creates the room with: the field's value held within
// 1..50, or 15 when it is not a number.
double hosting_target_height(std::string_view field);

// The waiting room's target height dialog: a non-empty answer that reads as an
// integer, held within 1..50; nothing for a cancel, an empty or a non-numeric answer.
std::optional<double> dialog_target_height(const std::optional<std::string>& answer);

// The drop time after a click: the next one of DROP_TIMES after the current one,
// after the last back to the first. A time not in the list counts as the middle one.
double next_drop_time(double current);

BattleMode other_mode(BattleMode mode);

// Captions: "Modus: RACE", "Drop-Zeit: 10s", "Ziel: 15 Blöcke" (numbers without decimals).
std::string mode_caption(BattleMode mode);
std::string drop_time_caption(double seconds);
std::string target_caption(double blocks);

// The server name field's default and the name a room is created with.
std::string default_server_name(std::string_view player_name);
std::string hosting_server_name(std::string_view field, std::string_view player_name);

// The room code field after "Einfügen": the first 16 characters of the clipboard
// text, trimmed; nothing when the clipboard is empty.
std::optional<std::string> pasted_room_code(std::string_view clipboard);

}  // namespace wt
