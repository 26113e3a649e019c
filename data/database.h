// The game's database: one object that picks its backend once at start and runs
// every account, score, match and room operation on it.
//
// Backends: a MySQL server shared by the deployment (tried host by host, 3 s each),
// else a local SQLite file with the same tables (wt_accounts, wt_highscores, wt_matches,
// wt_active_rooms, wt_ratings, and the game server's wt_sessions). The choice never changes while the game runs: a
// MySQL backend whose server is gone reconnects on the next operation, and until
// then every operation gives its failure result. SQLite opens the file per
// operation and waits up to 15 s for another process's lock.
//
// Main thread only. No operation throws; failures come back as false, none, an
// empty list or a result with a German message for the screen.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/accounts.h"
#include "data/crypto.h"
#include "data/ratings.h"
#include "data/rooms.h"
#include "data/scores.h"
#include "data/sessions.h"

namespace wt {

class MysqlConnection;
class SqlSession;
struct SessionOpen;
enum class TxMode : int;

enum class Backend { SQLite, MySQL };
std::string_view backend_name(Backend backend);  // "SQLite" or "MySQL"

inline constexpr std::string_view DATABASE_FILE_NAME = "wimzel_towers.db";
inline constexpr int MYSQL_CONNECT_TIMEOUT_S = 3;
inline constexpr int SQLITE_LOCK_WAIT_MS = 15000;

struct DatabaseSettings {
  std::vector<std::string> mysql_hosts;  // tried in this order; empty: SQLite at once
  int mysql_port = 3306;
  std::string mysql_user;
  std::string mysql_password;  // never printed
  std::string mysql_schema;
  int connect_timeout_s = MYSQL_CONNECT_TIMEOUT_S;
  std::string sqlite_path;
  KeyFilePaths key_file;
  // The encrypted copy of each password that the profile tab reveals. The game
  // server keeps none: only the hash (and a legacy clear copy is cleared at sign-in).
  bool keep_password_copies = true;
};

// MySQL hosts in the order to try, without duplicates: DB_HOST (unless empty or a
// name of this machine), the deployment's server (unless empty), then "localhost".
std::vector<std::string> hosts_to_try(std::string_view db_host, std::string_view deployment_host);

// The deployment's own MySQL host, fixed at build time (empty: none).
std::string_view deployment_db_host();

// The local database file: the program folder's copy when only it exists, else the
// data folder's (created on first use).
std::string choose_sqlite_path(const std::string& data_dir, const std::string& base_dir);

// Settings from the environment (DB_HOST, DB_PORT, DB_USER, DB_NAME, DB_PASSWORD)
// and the program folders.
DatabaseSettings database_settings_from_environment();

class DatabaseManager {
 public:
  // Chooses the backend, creates the tables and prints one status line.
  explicit DatabaseManager(DatabaseSettings settings);
  ~DatabaseManager();
  DatabaseManager(const DatabaseManager&) = delete;
  DatabaseManager& operator=(const DatabaseManager&) = delete;

  Backend backend() const { return backend_; }
  const std::string& sqlite_path() const { return settings_.sqlite_path; }
  const KeyFilePaths& key_file() const { return settings_.key_file; }
  // The status line printed at start ("🏰 [Database] ...").
  const std::string& status_line() const { return status_line_; }
  // Cipher of the MySQL link's TLS, empty without TLS or without MySQL.
  std::string mysql_tls_cipher();

  // What the tables lack against this version's schema, empty when nothing: the
  // first missing table or column, or a password column from before the wider
  // hashes. For a server that must not run on an older schema.
  std::string schema_gap();

  // Accounts. Names are trimmed and cut to 64 characters; see each result's messages.
  AccountResult register_account(std::string_view username, std::string_view password);
  LoginResult login_account(std::string_view username, std::string_view password);
  AccountResult change_username(std::string_view old_username, std::string_view new_username);
  AccountResult change_password(std::string_view username, std::string_view new_password);
  void update_account_password_plain(std::string_view username, std::string_view password);
  std::optional<AccountRecord> get_account(std::string_view username);

  // Statistics, leaderboard and matches.
  void update_account_stats(std::string_view username, bool won = false, double height = 0.0, int score = 0);
  bool save_highscore(std::string_view player_name, int score, double height_blocks, int blocks_placed,
                      std::string_view mode = SOLO_MODE);
  std::vector<HighscoreEntry> get_top_highscores(int limit = DEFAULT_LEADERBOARD_LIMIT);
  PlayerHighscore get_player_highscore(std::string_view player_name);
  bool record_multiplayer_match(std::string_view p1, std::string_view p2, std::string_view winner, double p1_h,
                                double p2_h);

  // Battle ratings (written by the game server). A battle the server decided:
  // the match record, both players' statistics and both new ratings in one
  // transaction; false when nothing was written. `today`: rating_day_today().
  bool record_rated_battle(const RatedBattle& battle, int today);
  // The rating of an account; a new player's (provisional) before its first
  // rated battle, none when the database does not answer.
  std::optional<PlayerRating> get_rating(std::string_view username);
  // Best first: the established ratings, then the provisional ones; at most
  // `limit` (1 to MAX_RATINGS_LIMIT).
  std::vector<PlayerRating> get_ratings(int limit);
  // The game server's sign-in tokens, shared by every server process on this
  // database (data/sessions.h). Times are wall-clock milliseconds.
  bool save_session(const SessionRow& row);
  SessionLookup find_session(std::string_view token_hash, std::int64_t now_ms);
  void prune_sessions(std::int64_t now_ms);
  // change_username, and the account's tokens with it, in one transaction.
  AccountResult change_username_and_sessions(std::string_view old_username, std::string_view new_username);
  // A signed-in player's solo game as save_highscore writes it, unless the
  // account's tokens have seen the same game (its fingerprint) before, or the
  // token has not lived long enough for it (data/sessions.h).
  SoloSave save_solo_run(const SoloRunRecord& run);

  // Room registry.
  bool register_room(std::string_view room_code, std::string_view host_ip, int port,
                     std::string_view server_name = DEFAULT_SERVER_NAME, std::string_view mode = DEFAULT_ROOM_MODE,
                     double target_height = DEFAULT_TARGET_HEIGHT, double drop_seconds = DEFAULT_DROP_SECONDS);
  std::optional<RoomRecord> get_room(std::string_view room_code);
  bool unregister_room(std::string_view room_code);

 private:
  void _connect_and_setup();
  void _create_mysql_tables();
  void _create_sqlite_tables();
  MysqlConnection* _get_mysql_conn();
  SessionOpen _get_sqlite_conn(TxMode mode);
  // A session of the chosen backend for one operation.
  SessionOpen _open_session(TxMode mode);
  void _upgrade_account_security(const std::string& username, std::string_view password);
  // The stored copy of a password: encrypted, or none (keep_password_copies).
  std::string _password_copy(std::string_view password) const;
  static void _update_stats_in(SqlSession& session, std::string_view username, bool won, double height, int score);
  // The game into the leaderboard and the statistics; false when a statement failed.
  static bool _save_highscore_in(SqlSession& session, std::string_view player_name, int score, double height_blocks,
                                 int blocks_placed, std::string_view mode);
  AccountResult _change_username(std::string_view old_username, std::string_view new_username, bool with_sessions);

  DatabaseSettings settings_;
  Backend backend_ = Backend::SQLite;
  std::unique_ptr<MysqlConnection> mysql_conn_;
  std::string status_line_;
};

// The game's one database, created on first use from the environment. The game
// creates it at start, before the window opens.
DatabaseManager& db();

}  // namespace wt
