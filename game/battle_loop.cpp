/*
 * Plays battle after battle, turning each match start record into the settings its battle needs. A
 * single optional start carries the state between passes: a pass plays it, then either ends the
 * loop or refills it from the lobby or waiting room, where an empty result means stop. Couch and
 * network battles share the loop, so a couch pass can be followed by a network one.
 */
#include "game/battle_loop.h"

#include "game/battle_mode_screen.h"
#include "game/couch_battle_screen.h"
#include "net/client.h"
#include "ui/lobby.h"
#include "ui/waiting_room.h"

namespace wt {

BattleSettings battle_settings(const MatchStart& start, bool shared_database) {
  BattleSettings s;
  s.player_name = start.player_name;
  s.opponent_name = start.opponent_name;
  s.piece_sequence = start.piece_sequence;
  s.mode = start.mode;
  s.target_height = start.target_height;
  s.drop_seconds = start.drop_seconds;
  s.is_host = start.is_host;
  s.shared_database = shared_database;
  return s;
}

CouchSettings couch_settings(const MatchStart& start) {
  CouchSettings s;
  s.names = {start.player_name, start.opponent_name};
  s.piece_sequence = start.piece_sequence;
  s.mode = start.mode;
  s.target_height = start.target_height;
  s.drop_seconds = start.drop_seconds;
  return s;
}

void run_battle_loop(Canvas& screen, MenuHost& menu, MatchStart start) {
  std::optional<MatchStart> next = std::move(start);
  // A start with neither client nor couch set plays nothing and goes straight to the cleanup.
  while (next && (next->client || next->couch)) {
    if (next->couch) {
      const CouchSettings couch = couch_settings(*next);
      if (run_couch_battle(screen, couch) == BattleExit::Menu) break;
      next = _run_multiplayer_lobby_menu(menu);
      continue;
    }
    // The move leaves next engaged but spent, so the paths below must refill it or break before
    // the loop tests it again.
    const MatchStart current = std::move(*next);
    NetworkClient& client = *current.client;
    const bool against_computer = menu.active_computer() != nullptr;
    PlayerServices& records = menu.services();
    BattleSettings settings = battle_settings(current, records.shared_battle_records());
    // Leaderboards stay between people; with a game server it records the battle itself.
    settings.record_match = !against_computer && records.game_records_battles();
    const BattleExit exit = run_multiplayer_battle(screen, client, settings, records);
    // Asking for the lobby is not enough: without a connection there is no room to return to.
    if (exit != BattleExit::Lobby || !client.connected()) {
      client.disconnect();
      break;
    }
    next = _wait_in_lobby(menu, {current.client, current.is_host, current.room_code, current.server_name,
                                 current.mode, current.target_height, current.drop_seconds, against_computer});
    // Out of the computer's waiting room the player is back on the lobby's
    // computer tab, as after leaving it before the first battle.
    if (!next && against_computer) next = _run_multiplayer_lobby_menu(menu);
  }
  menu.cleanup_server();
}

}  // namespace wt
