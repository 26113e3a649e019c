// What the waiting room learns from the match server, and the match start record
// it hands to the battle. For the guest, the host's "LOBBY_STATE" and
// "START_GAME" are outside input (the host was found through the registry or any
// LAN reply), so on top of the checked readers of net/messages.h:
//   - a piece letter outside the catalogue keeps its place as UNKNOWN_PIECE, which
//     the battle replaces with a random letter, so the two sides' sequences stay
//     aligned;
//   - target height and drop time are taken only when finite and within the
//     server's own ranges (1..100 blocks, 1..60 s), else the current value stays;
//   - a mode other than "RACE" / "SURVIVAL" keeps the current one (a start
//     message without a mode is a race);
//   - a "ready" list shorter than "players" counts the missing flags as false.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/battle_mode.h"
#include "core/translation.h"
#include "net/game_server_protocol.h"
#include "net/messages.h"

namespace wt {

class NetworkClient;

inline constexpr std::string_view WAITING_ROOM_DEFAULT_CODE = "WZ-LOCAL";
inline constexpr std::string_view WAITING_ROOM_DEFAULT_SERVER = "Wimzel Server";
inline constexpr std::string_view OPPONENT_FALLBACK_NAME = tr_noop("Gegner");
// Stands for a piece the host sent that is not in the catalogue.
inline constexpr char UNKNOWN_PIECE = '?';

// The waiting room's picture of the lobby, updated by "LOBBY_STATE".
struct LobbyView {
  RoomSettings settings{std::string(WAITING_ROOM_DEFAULT_SERVER)};
  std::vector<std::string> players;  // slot order, at most two
  std::vector<bool> ready;           // parallel to players
  // From a game server: each seat's battle rating (none: a guest), parallel to players.
  std::vector<std::optional<SeatRating>> ratings;
};

// Takes the members of a "LOBBY_STATE" that are present and valid; the rest
// stays as it was.
void apply_lobby_state(const Message& message, LobbyView& view);

// The match start record: everything a battle starts with. Whoever holds it
// uses the client and finally disconnects it.
struct MatchStart {
  std::shared_ptr<NetworkClient> client;
  std::string player_name;
  std::string opponent_name;
  std::string piece_sequence;  // one letter per piece, UNKNOWN_PIECE where the host sent garbage
  BattleMode mode = BattleMode::Race;
  double target_height = DEFAULT_TARGET_HEIGHT;  // blocks
  double drop_seconds = DEFAULT_DROP_SECONDS;    // s
  bool is_host = false;
  std::string room_code{WAITING_ROOM_DEFAULT_CODE};
  std::string server_name{WAITING_ROOM_DEFAULT_SERVER};
  // A battle of two on this machine, without a client: opponent_name is player 2's.
  bool couch = false;
};

// Builds the record (without its client) from a "START_GAME": the opponent is
// the name of the other slot than `player_slot` (the client's player_id), so
// "p2_name" for slot 0 and "p1_name" for slot 1 ("Gegner" when missing or
// empty), whatever the host flag says; settings the message does not give
// validly stay at the lobby's; the server name is the lobby's (the start
// message's is not used).
MatchStart match_start_from(const Message& start_game, const LobbyView& lobby, bool is_host, int player_slot,
                            const std::string& player_name, const std::string& room_code);

// The piece letters of a "pieces" member, in place: UNKNOWN_PIECE for an entry
// that is not a one-letter piece name; at most MAX_START_PIECES; empty when it
// is not a list.
std::string piece_sequence_from(const Message& pieces);

}  // namespace wt
