/*
 * Converts field by field between the rules' battle types and the network's snapshots and
 * messages. It keeps no state: outgoing towers pass through to_tower_snapshot, incoming ones
 * through to_state_update, and polled messages through battle_messages.
 */
#include "net/battle_messages.h"

#include <nlohmann/json.hpp>

#include "net/messages.h"

namespace wt {
namespace {

// A name member of a ROUND_OVER; present but not a text, it matches no player.
std::optional<std::string> name_member(const Message& message, const char* key) {
  const auto it = message.find(key);
  // Absent stays distinct from an empty name: round_over_message picks its form by whether winner
  // is set.
  if (it == message.end()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

TowerSnapshot to_tower_snapshot(const StateUpdate& update) {
  TowerSnapshot s;
  s.name = update.name;
  s.height = update.height;
  s.blocks_count = update.blocks_count;
  s.lost = update.lost;
  s.won = update.won;
  s.hold_timer = update.hold_timer;
  // Set even when the cube list is empty; to_state_update does not read it back.
  s.has_cubes = true;
  s.cubes.reserve(update.cubes.size());
  for (const CubeEntry& c : update.cubes) {
    // Filled by position, so the order must follow PieceSnapshot's members; the last one starts
    // empty.
    s.cubes.push_back({c.x, c.y, c.angle, c.letter, c.rotation, c.squish_x, c.squish_y, {}});
  }
  return s;
}

StateUpdate to_state_update(const TowerSnapshot& snapshot) {
  StateUpdate u;
  u.name = snapshot.name;
  u.height = snapshot.height;
  u.blocks_count = snapshot.blocks_count;
  u.lost = snapshot.lost;
  u.won = snapshot.won;
  u.hold_timer = snapshot.hold_timer;
  u.cubes.reserve(snapshot.cubes.size());
  for (const PieceSnapshot& p : snapshot.cubes) {
    u.cubes.push_back({p.x, p.y, p.angle, p.letter, p.rotation, p.squish_x, p.squish_y});
  }
  return u;
}

std::vector<BattleMessage> battle_messages(const std::vector<Message>& inbox) {
  std::vector<BattleMessage> out;
  for (const Message& message : inbox) {
    const std::string type = message_type(message);
    if (type == msg::OPPONENT_DISCONNECTED) {
      out.emplace_back(OpponentDisconnected{});
    } else if (type == msg::ROUND_OVER) {
      // A winner of 5 with no loser member gives winner "" and loser nullopt.
      out.emplace_back(RoundOver{name_member(message, "winner"), name_member(message, "loser")});
    }
  }
  return out;
}

Message round_over_message(const RoundOver& round_over) {
  // With both names set, only the winner is sent; with neither, the loser's name goes out empty.
  if (round_over.winner) return make_round_over_won(*round_over.winner);
  return make_round_over_lost(round_over.loser.value_or(std::string()));
}

}  // namespace wt
