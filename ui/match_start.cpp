/*
 * Folds the server's lobby messages into the waiting room's view and, when the game starts,
 * combines that view with the start message into the record for the battle. Values missing or
 * rejected in a message fall back to what the view already holds, so lobby messages must be
 * applied before the start record is built. The client is left for the caller to fill in.
 */
#include "ui/match_start.h"

#include <nlohmann/json.hpp>

#include "core/tetris_shapes.h"

namespace wt {
namespace {

// The pointer leads into the message itself and is valid only while that message lives unchanged.
const Message* member(const Message& message, const char* key) {
  if (!message.is_object()) return nullptr;
  const auto it = message.find(key);
  return it == message.end() ? nullptr : &*it;
}

}  // namespace

void apply_lobby_state(const Message& message, LobbyView& view) {
  LobbyStateView state = read_lobby_state(message);
  if (state.server_name) view.settings.server_name = *state.server_name;
  if (state.mode) view.settings.mode = *state.mode;
  if (state.target_height) view.settings.target_height = *state.target_height;
  if (state.drop_seconds) view.settings.drop_seconds = *state.drop_seconds;
  if (state.players) view.players = std::move(*state.players);
  if (state.ready) view.ready = std::move(*state.ready);
  // Runs for every message, since either list may have come alone. It also drops surplus flags, so
  // ready and players always end up equally long.
  view.ready.resize(view.players.size(), false);
  if (state.players) view.ratings = read_seat_ratings(message);  // none without the member: no ratings shown
  view.ratings.resize(view.players.size());
}

std::string piece_sequence_from(const Message& pieces) {
  std::string sequence;
  if (!pieces.is_array()) return sequence;
  for (const Message& piece : pieces) {
    // Tested before each append, so a longer list is cut at the limit and not refused.
    if (sequence.size() == MAX_START_PIECES) break;
    const std::string* letter = piece.is_string() ? &piece.get_ref<const std::string&>() : nullptr;
    const bool known = letter != nullptr && letter->size() == 1 && is_shape_name((*letter)[0]);
    // An unreadable entry still takes its place: if "I" and "T" are known, ["I", 5, "T"] becomes
    // "I?T".
    sequence.push_back(known ? (*letter)[0] : UNKNOWN_PIECE);
  }
  return sequence;
}

MatchStart match_start_from(const Message& start_game, const LobbyView& lobby, bool is_host, int player_slot,
                            const std::string& player_name, const std::string& room_code) {
  const StartGameView view = read_start_game(start_game);
  MatchStart start;
  start.player_name = player_name;
  start.opponent_name = player_slot == 0 ? view.p2_name : view.p1_name;
  if (start.opponent_name.empty()) start.opponent_name = tr(OPPONENT_FALLBACK_NAME.data());
  if (const Message* pieces = member(start_game, "pieces")) start.piece_sequence = piece_sequence_from(*pieces);

  // Three cases follow: a message without a mode makes a race even if the lobby says otherwise, a
  // valid mode replaces the lobby's, and an invalid one leaves the lobby's standing.
  start.mode = parse_battle_mode(lobby.settings.mode).value_or(BattleMode::Race);
  const Message* mode = member(start_game, "mode");
  if (mode == nullptr) {
    start.mode = BattleMode::Race;
  } else if (is_valid_mode(*mode)) {
    // Reading the string and dereferencing the result both rely on the is_valid_mode check just
    // before.
    start.mode = *parse_battle_mode(mode->get_ref<const std::string&>());
  }
  start.target_height = view.target_height.value_or(lobby.settings.target_height);
  start.drop_seconds = view.drop_seconds.value_or(lobby.settings.drop_seconds);
  start.is_host = is_host;
  start.room_code = room_code;
  start.server_name = lobby.settings.server_name;
  return start;
}

}  // namespace wt
