// Every message of the lobby and battle: builders that write the members in wire
// order, and readers that turn an untrusted lobby message into checked values.
// The tower snapshot ("STATE_UPDATE") has its own header, net/snapshot.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/translation.h"
#include "net/protocol.h"

namespace wt {

namespace msg {
inline constexpr std::string_view WELCOME = "WELCOME";
inline constexpr std::string_view ERROR_MESSAGE = "ERROR";  // not ERROR: a Windows macro
inline constexpr std::string_view ROLE_UPDATE = "ROLE_UPDATE";
inline constexpr std::string_view LOBBY_STATE = "LOBBY_STATE";
inline constexpr std::string_view START_GAME = "START_GAME";
inline constexpr std::string_view OPPONENT_DISCONNECTED = "OPPONENT_DISCONNECTED";
inline constexpr std::string_view SET_NAME = "SET_NAME";
inline constexpr std::string_view UPDATE_HOST_SETTINGS = "UPDATE_HOST_SETTINGS";
inline constexpr std::string_view READY = "READY";
inline constexpr std::string_view RETURN_TO_LOBBY = "RETURN_TO_LOBBY";
inline constexpr std::string_view STATE_UPDATE = "STATE_UPDATE";
inline constexpr std::string_view ROUND_OVER = "ROUND_OVER";
}  // namespace msg

inline constexpr std::string_view MODE_RACE = "RACE";
inline constexpr std::string_view MODE_SURVIVAL = "SURVIVAL";
inline constexpr std::string_view LOBBY_FULL_TEXT = tr_noop("Lobby ist voll!");
inline constexpr int START_PIECE_COUNT = 400;

// Limits the server enforces on names and settings, and readers on peers.
inline constexpr std::size_t MAX_PLAYER_NAME = 20;  // code points
inline constexpr std::size_t MAX_ROOM_NAME = 32;    // code points
inline constexpr double MIN_TARGET_HEIGHT = 1.0, MAX_TARGET_HEIGHT = 100.0;  // blocks
inline constexpr double MIN_DROP_SECONDS = 1.0, MAX_DROP_SECONDS = 60.0;

// The room settings that travel in WELCOME, LOBBY_STATE and START_GAME.
struct RoomSettings {
  std::string server_name = "Wimzel Party";
  std::string mode = std::string(MODE_RACE);
  double target_height = DEFAULT_TARGET_HEIGHT;  // blocks
  double drop_seconds = DEFAULT_DROP_SECONDS;
  bool operator==(const RoomSettings&) const = default;
};

struct LobbyPlayer {
  std::string name;
  bool ready = false;
};

// Builders, server side.
Message make_welcome(int player_id, const RoomSettings& settings, int seed);
Message make_error(std::string_view text);
Message make_role_update();
Message make_lobby_state(const RoomSettings& settings, const std::vector<LobbyPlayer>& players);
Message make_start_game(const std::vector<char>& pieces, const RoomSettings& settings, std::string_view p1_name,
                        std::string_view p2_name);
Message make_opponent_disconnected();

// Builders, client side.
Message make_set_name(std::string_view name);
Message make_update_host_settings(const RoomSettings& settings);
Message make_ready(bool ready);
Message make_return_to_lobby();
Message make_round_over_won(std::string_view winner_name);
Message make_round_over_lost(std::string_view loser_name);

// Checks of single members, shared by server and readers.
bool is_valid_mode(const Message& value);
std::optional<double> read_target_height(const Message& value);  // 1 to 100 blocks
std::optional<double> read_drop_seconds(const Message& value);   // 1 to 60 seconds

// "LOBBY_STATE" as a screen uses it; a member that is missing or unusable is
// nullopt ("unchanged"). Names are cleaned and cut; at most two players.
struct LobbyStateView {
  std::optional<std::string> server_name;
  std::optional<std::vector<std::string>> players;
  std::optional<std::vector<bool>> ready;
  std::optional<std::string> mode;
  std::optional<double> target_height;
  std::optional<double> drop_seconds;
  bool full = false;
};
LobbyStateView read_lobby_state(const Message& message);

// "START_GAME" as the waiting room uses it. Pieces keep only catalogue letters
// (at most MAX_START_PIECES); unusable settings fall back to the defaults.
inline constexpr std::size_t MAX_START_PIECES = 1000;
struct StartGameView {
  std::vector<char> pieces;
  std::string mode = std::string(MODE_RACE);
  std::optional<double> target_height;
  std::optional<double> drop_seconds;
  std::string p1_name;  // empty when missing or unusable
  std::string p2_name;
};
StartGameView read_start_game(const Message& message);

// "ROUND_OVER": whether the receiver (named own_name) has won, by the rules of
// the battle: won if `winner` is its name, or `loser` is not; lost otherwise.
bool round_over_means_won(const Message& message, std::string_view own_name);

}  // namespace wt
