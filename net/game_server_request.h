// One question to a game server outside a room: a new TLS connection, one first
// line, one answer line, closed. Sign-in, the account's changes, scores and the
// leaderboards go this way; rooms and quick match keep their long connections.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>  // the answer holds a whole message
#include <optional>
#include <string>

#include "core/translation.h"
#include "net/protocol.h"

namespace wt {

struct GameServerAnswer {
  std::optional<Message> reply;  // the server's one line (ERROR lines included)
  std::string error;             // when no reply: German, as the player reads it
  bool unreachable = false;      // no reply because nothing answered (not a TLS check)
};

// The two reasons a game server gives no answer, also for the long connections.
inline constexpr const char* GAME_SERVER_NOT_REACHED = tr_noop("Spielserver nicht erreichbar.");
inline constexpr const char* GAME_SERVER_NO_ANSWER = tr_noop("Der Spielserver antwortet nicht.");

class TlsClientContext;

// Asks with the game's trust (the system store plus WT_GAME_SERVER_CA), all
// within `timeout`: the connection, the handshake, the request and its answer.
GameServerAnswer ask_game_server(const std::string& host, int port, const Message& request,
                                 std::chrono::milliseconds timeout);
// The same with the given trust (tests, tools).
GameServerAnswer ask_game_server(const std::string& host, int port, const Message& request,
                                 std::chrono::milliseconds timeout, const TlsClientContext& trust);

}  // namespace wt
