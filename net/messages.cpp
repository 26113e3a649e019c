/*
 * Builds the lobby and battle messages as JSON objects and turns received ones back into checked
 * values. The builders start from typed, which sets the type, and then add members in the order
 * they appear on the wire. The readers look members up through member and pass them to small
 * checks for text, range and mode, so a missing or malformed member yields an empty or default
 * field instead of an exception. The mode and number checks also serve the server, in
 * apply_room_settings.
 */
#include "net/messages.h"

#include <nlohmann/json.hpp>

#include "core/tetris_shapes.h"

namespace wt {
namespace {

// The type goes in before the other members; relays_as_is in net/lobby.cpp matches it at the very
// start of a line.
Message typed(std::string_view type) { return typed_message(type); }

// A message with one member besides its type.
template <typename Value>
Message typed(std::string_view type, const char* name, const Value& value) {
  Message message = typed(type);
  message[name] = value;
  return message;
}

const Message* member(const Message& message, const char* name) { return find_member(message, name); }

// Both bounds are included. as_number also accepts numeric strings and refuses infinities and NaN;
// the latter matters here, because NaN would pass both comparisons.
std::optional<double> in_range(const Message& value, double low, double high) {
  const std::optional<double> number = as_number(value);
  if (!number || *number < low || *number > high) return std::nullopt;
  return number;
}

// A string that cleans away to nothing gives an empty text, not nullopt, so callers can tell it
// from a missing member.
std::optional<std::string> text_member(const Message& message, const char* name, std::size_t max_length) {
  const Message* value = member(message, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return clean_text(value->get_ref<const std::string&>(), max_length);
}

}  // namespace

Message make_welcome(int player_id, const RoomSettings& settings, int seed) {
  Message m = typed(msg::WELCOME);
  m["player_id"] = player_id;
  m["server_name"] = settings.server_name;
  m["seed"] = seed;
  m["mode"] = settings.mode;
  m["target_height"] = settings.target_height;
  m["drop_seconds"] = settings.drop_seconds;
  return m;
}

Message make_error(std::string_view text) { return typed(msg::ERROR_MESSAGE, "msg", text); }

// The values are fixed because the one role change in the lobby is the remaining player moving up
// to slot 0, in MatchLobby::leave.
Message make_role_update() {
  Message m = typed(msg::ROLE_UPDATE);
  m["player_id"] = 0;
  m["is_host"] = true;
  return m;
}

Message make_lobby_state(const RoomSettings& settings, const std::vector<LobbyPlayer>& players) {
  Message m = typed(msg::LOBBY_STATE);
  m["server_name"] = settings.server_name;
  // Two parallel arrays: entry i of "players" and entry i of "ready" belong to the same player, so
  // both must be filled in the same loop order.
  Message names = Message::array();
  Message ready = Message::array();
  for (const LobbyPlayer& player : players) {
    names.push_back(player.name);
    ready.push_back(player.ready);
  }
  m["players"] = std::move(names);
  m["ready"] = std::move(ready);
  m["mode"] = settings.mode;
  m["target_height"] = settings.target_height;
  m["drop_seconds"] = settings.drop_seconds;
  // Uses the same threshold as MatchLobby::full(), so the two have to change together.
  m["full"] = players.size() >= 2;
  return m;
}

Message make_start_game(const std::vector<char>& pieces, const RoomSettings& settings, std::string_view p1_name,
                        std::string_view p2_name) {
  Message m = typed(msg::START_GAME);
  Message letters = Message::array();
  // Each letter is wrapped in a string because the JSON library stores a bare char as a number:
  // 'A' would travel as 65 instead of "A", and read_start_game skips entries that are not strings.
  for (char letter : pieces) letters.push_back(std::string(1, letter));
  m["pieces"] = std::move(letters);
  m["server_name"] = settings.server_name;
  m["mode"] = settings.mode;
  m["target_height"] = settings.target_height;
  m["drop_seconds"] = settings.drop_seconds;
  m["p1_name"] = p1_name;
  m["p2_name"] = p2_name;
  return m;
}

Message make_opponent_disconnected() { return typed(msg::OPPONENT_DISCONNECTED); }

// The name goes out as given; the receiving lobby cleans and cuts it in player_name_from.
Message make_set_name(std::string_view name) { return typed(msg::SET_NAME, "name", name); }

Message make_update_host_settings(const RoomSettings& settings) {
  Message m = typed(msg::UPDATE_HOST_SETTINGS);
  m["mode"] = settings.mode;
  m["target_height"] = settings.target_height;
  m["drop_seconds"] = settings.drop_seconds;
  m["server_name"] = settings.server_name;
  return m;
}

Message make_ready(bool ready) { return typed(msg::READY, "ready", ready); }

Message make_return_to_lobby() { return typed(msg::RETURN_TO_LOBBY); }

// Won and lost differ only in the member name, "winner" or "loser", and round_over_means_won tells
// them apart by which one is present.
Message make_round_over_won(std::string_view winner_name) { return typed(msg::ROUND_OVER, "winner", winner_name); }

Message make_round_over_lost(std::string_view loser_name) { return typed(msg::ROUND_OVER, "loser", loser_name); }

// The type test has to come first, since get_ref throws on a value that is not a string. The
// comparison is exact, so "race" is refused.
bool is_valid_mode(const Message& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return text == MODE_RACE || text == MODE_SURVIVAL;
}

std::optional<double> read_target_height(const Message& value) {
  return in_range(value, MIN_TARGET_HEIGHT, MAX_TARGET_HEIGHT);
}

std::optional<double> read_drop_seconds(const Message& value) {
  return in_range(value, MIN_DROP_SECONDS, MAX_DROP_SECONDS);
}

LobbyStateView read_lobby_state(const Message& message) {
  LobbyStateView view;
  view.server_name = text_member(message, "server_name", MAX_ROOM_NAME);
  // An empty array still sets view.players, to an empty list, which differs from nullopt for a
  // missing or non-array member.
  if (const Message* players = member(message, "players"); players && players->is_array()) {
    std::vector<std::string> names;
    for (const Message& name : *players) {
      if (names.size() == 2) break;
      // An unusable name becomes an empty entry instead of being skipped; skipping it would shift
      // the next name against its ready flag.
      names.push_back(name.is_string() ? clean_text(name.get_ref<const std::string&>(), MAX_PLAYER_NAME) : "");
    }
    view.players = std::move(names);
  }
  if (const Message* ready = member(message, "ready"); ready && ready->is_array()) {
    std::vector<bool> flags;
    for (const Message& flag : *ready) {
      if (flags.size() == 2) break;
      // Stricter than the server's truth_value: only a JSON true counts, so 1 or "yes" reads as
      // not ready.
      flags.push_back(flag.is_boolean() && flag.get<bool>());
    }
    view.ready = std::move(flags);
  }
  if (const Message* mode = member(message, "mode"); mode && is_valid_mode(*mode)) {
    view.mode = mode->get<std::string>();
  }
  if (const Message* height = member(message, "target_height")) view.target_height = read_target_height(*height);
  if (const Message* drop = member(message, "drop_seconds")) view.drop_seconds = read_drop_seconds(*drop);
  if (const Message* full = member(message, "full")) view.full = full->is_boolean() && full->get<bool>();
  return view;
}

StartGameView read_start_game(const Message& message) {
  StartGameView view;
  if (const Message* pieces = member(message, "pieces"); pieces && pieces->is_array()) {
    for (const Message& piece : *pieces) {
      // The limit counts accepted letters, not array entries. Unusable entries are skipped, so
      // later pieces move up to close the gap.
      if (view.pieces.size() == MAX_START_PIECES) break;
      if (!piece.is_string()) continue;
      const auto& letter = piece.get_ref<const std::string&>();
      if (letter.size() == 1 && is_shape_name(letter[0])) view.pieces.push_back(letter[0]);
    }
  }
  // An unusable mode leaves the view's RACE default in place, whereas an unusable height or drop
  // time below stays nullopt.
  if (const Message* mode = member(message, "mode"); mode && is_valid_mode(*mode)) view.mode = mode->get<std::string>();
  if (const Message* height = member(message, "target_height")) view.target_height = read_target_height(*height);
  if (const Message* drop = member(message, "drop_seconds")) view.drop_seconds = read_drop_seconds(*drop);
  view.p1_name = text_member(message, "p1_name", MAX_PLAYER_NAME).value_or("");
  view.p2_name = text_member(message, "p2_name", MAX_PLAYER_NAME).value_or("");
  return view;
}

// "winner" takes precedence, and "loser" is read only without it. For own name "Spieler 1", winner
// "Spieler 1" gives true, winner "Spieler 2" false and loser "Spieler 2" true; with neither member
// the result is false. Names are compared exactly, without cleaning, so own_name must be spelled
// as the sender wrote it.
bool round_over_means_won(const Message& message, std::string_view own_name) {
  const auto is_own = [&](const Message* value) { return value->is_string() && value->get_ref<const std::string&>() == own_name; };
  if (const Message* winner = member(message, "winner")) return is_own(winner);
  if (const Message* loser = member(message, "loser")) return !is_own(loser);
  return false;
}

}  // namespace wt
