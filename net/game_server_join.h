// A game's way into a room on a game server by the room's code.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/client.h"

namespace wt {

struct GameServerJoin {
  std::shared_ptr<NetworkClient> client;  // in the room; its WELCOME waits in the inbox
  std::string error;                      // the server's refusal as the player reads it
  bool sign_in_expired = false;           // refused for the token: a new sign-in may try again
};

// Connects within GAME_SERVER_TIMEOUT and asks for the room; a redirect to the
// server process that holds it is followed once. Neither a client nor an error
// when the server cannot be reached or has no such room; a server that fails
// the TLS checks gives the reason as the error. `token`: the signed-in player's
// (empty: as a guest), shown to every server process asked.
GameServerJoin join_on_game_server(std::string host, int port, const std::string& code,
                                   const std::string& player_name, std::string_view token = {});

}  // namespace wt
