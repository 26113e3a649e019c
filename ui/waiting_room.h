// The waiting room between connecting to a match server and the start of a
// battle: server name, room code with a copy button (not in a room against the
// computer), the two player slots with
// their readiness, and the match settings, which only the host can change. Both
// players report ready; the server then starts the match and the waiting room
// returns the match start record.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/match_start.h"
#include "ui/menu_host.h"

namespace wt {

class NetworkClient;

struct WaitingRoomEntry {
  std::shared_ptr<NetworkClient> client;  // connected
  bool is_host = false;
  std::string room_code{WAITING_ROOM_DEFAULT_CODE};
  std::string server_name{WAITING_ROOM_DEFAULT_SERVER};
  BattleMode mode = BattleMode::Race;
  double target_height = DEFAULT_TARGET_HEIGHT;  // blocks
  double drop_seconds = DEFAULT_DROP_SECONDS;    // s
  // A room of this game with the computer as the other player: nobody can join
  // it, so it shows no room code and no copy button, and the keyboard's and
  // gamepad's focus starts on "Bereit Melden!".
  bool computer_room = false;
};

// The match start record, or nothing when the player left (cancel, Escape,
// window close) or the connection ended; then the client is disconnected and a
// hosted server stopped.
std::optional<MatchStart> _wait_in_lobby(MenuHost& menu, WaitingRoomEntry entry);

}  // namespace wt
