#include "ui/player_services.h"

#include "core/config.h"
#include "core/log.h"
#include "core/translation.h"
#include "data/database.h"
#include "ui/game_server_services.h"

namespace wt {

PlayerServices& given_or_database(PlayerServices* given, DatabaseManager* database,
                                  std::unique_ptr<PlayerServices>& owned) {
  if (given != nullptr) return *given;
  owned = database_services(database != nullptr ? *database : db());
  return *owned;
}

ChosenServices choose_player_services() {
  const EnvSettings& env = env_settings();
  if (env.game_server_host.empty()) return {database_services(db()), {}};
  // Any answer line, a refusal included, shows a server that speaks to this game.
  const GameServerAnswer probe =
      ask_game_server(env.game_server_host, env.game_server_port, make_leaderboard_query(1), GAME_SERVER_TIMEOUT);
  if (probe.reply) return {std::make_unique<GameServerServices>(env.game_server_host, env.game_server_port), {}};
  // Out of reach (or failing its TLS check): this machine's own file, never the
  // deployment's MySQL server, whose password a game with a game server lacks.
  DatabaseSettings local = database_settings_from_environment();
  local.mysql_hosts.clear();
  local.mysql_password.clear();
  log_line("Spielserver " + env.game_server_host + " nicht erreicht, das Spiel nutzt seine lokale Datei: " + probe.error);
  return {database_services(std::make_unique<DatabaseManager>(std::move(local))), probe.error};
}

}  // namespace wt
