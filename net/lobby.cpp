/*
 * Turns joins, departures and incoming messages into changes of a two-seat room and into the list
 * of messages that announce them. Seats stay sorted by slot, and only the player in slot 0 may
 * change the settings. handle dispatches on the message type: battle messages pass through to the
 * other seat, while accepted lobby messages change the state and are answered with a fresh
 * LOBBY_STATE to all seats. When a READY completes the pair, start_game adds its START_GAME after
 * that state.
 */
#include "net/lobby.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/tetris_shapes.h"
#include "net/wire_reader.h"

namespace wt {
namespace {

constexpr std::string_view UNKNOWN_NAME = "Unbekannt";

// A missing or non-string name becomes the placeholder. A string that cleans away to nothing gives
// an empty name instead.
std::string player_name_from(const Message& message) {
  const auto it = message.find("name");
  if (it == message.end() || !it->is_string()) return std::string(UNKNOWN_NAME);
  return clean_text(it->get_ref<const std::string&>(), MAX_PLAYER_NAME);
}

}  // namespace

// seed_ is drawn from random_, so random_ has to stay declared before seed_ in the class: members
// initialise in declaration order, not in the order written here.
MatchLobby::MatchLobby(RoomSettings settings, std::uint32_t random_seed)
    : settings_(std::move(settings)), random_(random_seed), seed_(draw_seed()) {}

int MatchLobby::draw_seed() { return std::uniform_int_distribution<int>(1000, 99999)(random_); }

// The pointer leads into seats_, so an insert or erase there invalidates it.
LobbySeat* MatchLobby::seat_of(PlayerKey key) {
  const auto it = std::find_if(seats_.begin(), seats_.end(), [&](const LobbySeat& s) { return s.key == key; });
  return it == seats_.end() ? nullptr : &*it;
}

std::vector<PlayerKey> MatchLobby::everyone() const {
  std::vector<PlayerKey> keys;
  for (const LobbySeat& seat : seats_) keys.push_back(seat.key);
  return keys;
}

Delivery MatchLobby::lobby_state() const {
  std::vector<LobbyPlayer> players;
  for (const LobbySeat& seat : seats_) players.push_back(seat.player);
  return {everyone(), make_lobby_state(settings_, players)};
}

std::optional<Deliveries> MatchLobby::join(PlayerKey key) {
  // A key that already holds a seat is refused just like a third player, which keeps keys unique
  // in seats_.
  if (full() || seat_of(key) != nullptr) return std::nullopt;
  // In an empty room the newcomer gets slot 0 and the name "Spieler 1"; with slot 0 taken it gets
  // slot 1 and "Spieler 2".
  const bool host_slot_taken = std::any_of(seats_.begin(), seats_.end(), [](const LobbySeat& s) { return s.slot == 0; });
  const int slot = host_slot_taken ? 1 : 0;
  LobbySeat seat{key, slot, {"Spieler " + std::to_string(slot + 1), false}};
  seats_.insert(std::upper_bound(seats_.begin(), seats_.end(), seat,
                                 [](const LobbySeat& a, const LobbySeat& b) { return a.slot < b.slot; }),
                std::move(seat));
  Deliveries out;
  out.push_back({{key}, make_welcome(slot, settings_, seed_)});
  out.push_back(lobby_state());
  return out;
}

Deliveries MatchLobby::leave(PlayerKey key) {
  const auto it = std::find_if(seats_.begin(), seats_.end(), [&](const LobbySeat& s) { return s.key == key; });
  if (it == seats_.end()) return {};
  seats_.erase(it);
  Deliveries out;
  // Once a seat is erased, the front one is the player left behind. Moving it to slot 0 before
  // lobby_state runs also lets the next join find the host slot taken and hand out slot 1.
  if (!seats_.empty() && seats_.front().slot != 0) {
    seats_.front().slot = 0;
    out.push_back({{seats_.front().key}, make_role_update()});
  }
  game_started_ = false;
  // After the last player has left, everyone() is empty, so this delivery and the next have no
  // recipients.
  out.push_back({everyone(), make_opponent_disconnected()});
  out.push_back(lobby_state());
  return out;
}

void apply_room_settings(RoomSettings& settings, const Message& message) {
  if (const auto it = message.find("server_name"); it != message.end() && it->is_string()) {
    settings.server_name = clean_text(it->get_ref<const std::string&>(), MAX_ROOM_NAME);
  }
  if (const auto it = message.find("mode"); it != message.end() && is_valid_mode(*it)) {
    settings.mode = it->get<std::string>();
  }
  // Each member is judged on its own, so one bad value does not reject the others. A target_height
  // of 50 or "50" is taken; 500 is over the limit and keeps the old height.
  if (const auto it = message.find("target_height"); it != message.end()) {
    settings.target_height = read_target_height(*it).value_or(settings.target_height);
  }
  if (const auto it = message.find("drop_seconds"); it != message.end()) {
    settings.drop_seconds = read_drop_seconds(*it).value_or(settings.drop_seconds);
  }
}

void MatchLobby::apply_host_settings(const Message& message) { apply_room_settings(settings_, message); }

// Needs two seats, since both are indexed unchecked; handle tests for that first. The seed is
// redrawn before the pieces, so seed() matches the sequence just sent.
Deliveries MatchLobby::start_game() {
  game_started_ = true;
  seed_ = draw_seed();
  const LobbySeat& p1 = seats_[0];
  const LobbySeat& p2 = seats_[1];
  return {{everyone(), make_start_game(draw_piece_sequence(seed_), settings_, p1.player.name, p2.player.name)}};
}

bool relays_as_is(std::string_view line) {
  for (std::string_view type : {msg::STATE_UPDATE, msg::ROUND_OVER}) {
    constexpr std::string_view OPEN = "{\"type\": \"";
    // The size test comes first because substr throws when its start lies past the end. For
    // ROUND_OVER the line must exceed 10 + 10 + 1 = 21 characters, and the shortest whole message
    // has 22. The closing quote rules out longer type names that merely begin alike.
    if (line.size() > OPEN.size() + type.size() + 1 && line.starts_with(OPEN) &&
        line.substr(OPEN.size()).starts_with(type) && line.substr(OPEN.size() + type.size()).starts_with('"')) {
      return is_wire_form(line);
    }
  }
  return false;
}

std::vector<PlayerKey> MatchLobby::relay_targets(PlayerKey from) const {
  std::vector<PlayerKey> others;
  // Without this test a sender that holds no seat would match no key below, and its line would go
  // to all seats.
  if (std::none_of(seats_.begin(), seats_.end(), [from](const LobbySeat& seat) { return seat.key == from; })) {
    return others;
  }
  for (const LobbySeat& seat : seats_) {
    if (seat.key != from) others.push_back(seat.key);
  }
  return others;
}

Deliveries MatchLobby::handle(PlayerKey from, Message message) {
  LobbySeat* sender = seat_of(from);
  if (sender == nullptr) return {};
  const std::string type = message_type(message);
  if (type == msg::STATE_UPDATE || type == msg::ROUND_OVER) {
    std::vector<PlayerKey> others = relay_targets(from);
    if (others.empty()) return {};
    return {{std::move(others), std::move(message)}};
  }
  if (type == msg::SET_NAME) {
    sender->player.name = player_name_from(message);
  } else if (type == msg::UPDATE_HOST_SETTINGS) {
    if (sender->slot != 0) return {};
    apply_host_settings(message);
  } else if (type == msg::RETURN_TO_LOBBY) {
    sender->player.ready = false;
    game_started_ = false;
  } else if (type == msg::READY) {
    const auto it = message.find("ready");
    // READY without a "ready" member means ready. Otherwise truth_value decides, so 0, null and ""
    // mean not ready.
    sender->player.ready = it == message.end() || truth_value(*it);
    Deliveries out{lobby_state()};
    const bool all_ready = std::all_of(seats_.begin(), seats_.end(), [](const LobbySeat& s) { return s.player.ready; });
    if (seats_.size() == 2 && all_ready) {
      for (Delivery& start : start_game()) out.push_back(std::move(start));
    }
    return out;
  } else {
    return {};
  }
  return {lobby_state()};
}

// count must not be negative, as the cast would ask reserve for a huge size. The mapping done by
// uniform_int_distribution is left to the standard library, so one seed may give other letters on
// another platform.
std::vector<char> draw_piece_sequence(int seed, int count) {
  std::mt19937 generator(static_cast<std::uint32_t>(seed));
  std::uniform_int_distribution<std::size_t> pick(0, SHAPE_NAMES.size() - 1);
  std::vector<char> pieces;
  pieces.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) pieces.push_back(SHAPE_NAMES[pick(generator)]);
  return pieces;
}

}  // namespace wt
