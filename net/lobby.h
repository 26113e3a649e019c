// The match server's lobby as plain state: who holds which slot, names, ready
// flags, the room settings and the game start. Every operation returns the
// messages to send, in order, so the server only has to deliver them; no sockets
// or threads in here.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>  // deliveries carry whole messages
#include <optional>
#include <random>
#include <vector>

#include "net/messages.h"

namespace wt {

// Identifies one connection for its whole life (slots change, keys do not).
using PlayerKey = std::uint64_t;

struct Delivery {
  std::vector<PlayerKey> to;  // in slot order
  Message message;
};
using Deliveries = std::vector<Delivery>;

struct LobbySeat {
  PlayerKey key = 0;
  int slot = 0;  // 0 is the host slot
  LobbyPlayer player;
};

class MatchLobby {
 public:
  explicit MatchLobby(RoomSettings settings, std::uint32_t random_seed = std::random_device{}());

  // A new connection: WELCOME to it, then LOBBY_STATE to all; nullopt when two
  // players are already in (the caller refuses it).
  std::optional<Deliveries> join(PlayerKey key);
  // A connection ended: ROLE_UPDATE when the remaining player moves to slot 0,
  // then OPPONENT_DISCONNECTED and LOBBY_STATE to those remaining.
  Deliveries leave(PlayerKey key);
  // One message from a seated player; messages from anyone else are ignored.
  Deliveries handle(PlayerKey from, Message message);
  // Where a STATE_UPDATE or ROUND_OVER from `from` goes: every other seated
  // player; nobody when `from` holds no seat.
  std::vector<PlayerKey> relay_targets(PlayerKey from) const;
  void clear() { seats_.clear(); }

  const std::vector<LobbySeat>& seats() const { return seats_; }
  const RoomSettings& settings() const { return settings_; }
  int seed() const { return seed_; }
  bool game_started() const { return game_started_; }
  bool full() const { return seats_.size() >= 2; }

 private:
  LobbySeat* seat_of(PlayerKey key);
  std::vector<PlayerKey> everyone() const;
  Delivery lobby_state() const;
  void apply_host_settings(const Message& message);
  Deliveries start_game();
  int draw_seed();

  RoomSettings settings_;
  std::vector<LobbySeat> seats_;  // slot order
  std::mt19937 random_;
  int seed_ = 0;  // 1000 to 99999, redrawn at each game start
  bool game_started_ = false;
};

// The members of an UPDATE_HOST_SETTINGS (or a game server's CREATE_ROOM) that
// are usable, applied to `settings`; the others leave their value unchanged.
void apply_room_settings(RoomSettings& settings, const Message& message);

// A battle line that goes on to the other players byte for byte: a STATE_UPDATE
// or ROUND_OVER (its type first, as our writers put it) already in the writer's
// form (is_wire_form), which handle() would parse and write again unchanged.
// Twenty of these a second from each player then cost a scan instead of a
// parse and a write; the server sends them to relay_targets(). Every other
// line takes handle().
bool relays_as_is(std::string_view line);

// The piece sequence of a game: `count` letters drawn uniformly from the
// catalogue by a generator seeded with `seed`.
std::vector<char> draw_piece_sequence(int seed, int count = START_PIECE_COUNT);

}  // namespace wt
