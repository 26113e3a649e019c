/*
 * Asks one server process for the room and, after a usable redirect, asks once more over a fresh
 * connection to the address given there. host and port carry the target from one hop to the next.
 */
#include "net/game_server_join.h"

#include "net/game_server_protocol.h"

namespace wt {

GameServerJoin join_on_game_server(std::string host, int port, const std::string& code,
                                   const std::string& player_name, std::string_view token) {
  for (int hop = 0; hop < 2; ++hop) {
    auto client = std::make_shared<NetworkClient>();
    if (!client->connect_through(host, port, with_token(make_join_room(code), token), player_name, GAME_SERVER_TIMEOUT)) {
      return {nullptr, client->connect_error()};
    }
    // Only peeks, so a WELCOME stays in the inbox for whoever takes over the client.
    const auto answer =
        client->wait_for_first_of({msg::WELCOME, msg::REDIRECT, msg::ERROR_MESSAGE}, GAME_SERVER_TIMEOUT,
                                  /*take=*/false);
    if (answer && message_type(*answer) == msg::WELCOME) return {client, {}};
    client->disconnect();
    if (!answer) return {};
    if (message_type(*answer) == msg::REDIRECT) {
      const std::optional<RedirectView> redirect = read_redirect(*answer);
      // A redirect for another code ends the attempt; a second redirect merely uses up the loop.
      if (!redirect || redirect->code != code) return {};
      host = redirect->host;
      port = redirect->port;
      continue;
    }
    if (is_refusal(*answer, server_text::ROOM_NOT_FOUND)) return {};
    return {nullptr, error_text(*answer), is_refusal(*answer, server_text::SIGN_IN_EXPIRED)};
  }
  return {};
}

}  // namespace wt
