/*
 * Opens the game's database and keeps its tables usable, on MySQL or on a local SQLite file. The
 * DatabaseManager constructor walks the host list, fixes backend_ for the object's lifetime and
 * creates missing tables. After that, _open_session is the way in: it hands out a session on the
 * one kept MySQL connection, renewed when a ping fails, or on the SQLite file. The table
 * definitions, the column widenings and the list schema_gap() checks describe the same schema and
 * have to change together.
 */
#include "data/database.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/config.h"
#include "core/log.h"
#include "data/sql_session.h"

#ifndef WT_DEPLOYMENT_DB_HOST
// Used only when the build has not defined the host itself. A definition has to be a string
// literal, because deployment_db_host() returns a view of it and a literal outlives every caller.
#define WT_DEPLOYMENT_DB_HOST ""
#endif

namespace fs = std::filesystem;

namespace wt {

namespace {

constexpr std::string_view STATUS_PREFIX = "🏰 [Database] ";
// Has to equal the VARCHAR(256) in the accounts table and in the widenings; raised alone, it would
// make each start alter the table again and schema_gap() keep reporting a gap. A 127-byte password
// still fits as an encrypted copy: 128 bytes of ciphertext make a 185-byte token, 248 base64
// characters, 252 with "enc:".
constexpr int PASSWORD_COLUMN_WIDTH = 256;  // characters of password_hash and password_plain

// The tables, column order as on the other backend.
constexpr std::array<std::string_view, 7> SQLITE_TABLES{
    "CREATE TABLE IF NOT EXISTS wt_accounts (username TEXT PRIMARY KEY, password_plain TEXT, "
    "password_hash TEXT NOT NULL, salt TEXT NOT NULL, games_played INTEGER DEFAULT 0, wins INTEGER DEFAULT 0, "
    "best_height REAL DEFAULT 0.0, total_score INTEGER DEFAULT 0, created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS wt_highscores (player_name TEXT PRIMARY KEY, mode TEXT DEFAULT 'Solo', "
    "height_blocks REAL NOT NULL, blocks_placed INTEGER NOT NULL, score INTEGER NOT NULL, "
    "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS wt_matches (id INTEGER PRIMARY KEY AUTOINCREMENT, player1 TEXT NOT NULL, "
    "player2 TEXT NOT NULL, winner TEXT NOT NULL, p1_height REAL NOT NULL, p2_height REAL NOT NULL, "
    "played_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS wt_active_rooms (room_code TEXT PRIMARY KEY, host_ip TEXT NOT NULL, "
    "port INTEGER NOT NULL, server_name TEXT, mode TEXT DEFAULT 'RACE', target_height REAL DEFAULT 15.0, "
    "drop_seconds REAL DEFAULT 10.0, created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS wt_ratings (username TEXT PRIMARY KEY, rating REAL NOT NULL, "
    "deviation REAL NOT NULL, volatility REAL NOT NULL, games INTEGER NOT NULL DEFAULT 0, "
    "rated_day INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS wt_sessions (token_hash TEXT PRIMARY KEY, username TEXT NOT NULL, "
    "issued_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, last_run TEXT, played_ms INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS wt_sessions_by_username ON wt_sessions (username)",
};

// Kept apart from the other tables because its failure ends the MySQL setup, while theirs is
// ignored.
constexpr std::string_view MYSQL_ACCOUNTS_TABLE =
    "CREATE TABLE IF NOT EXISTS wt_accounts (username VARCHAR(64) PRIMARY KEY, password_plain VARCHAR(256), "
    "password_hash VARCHAR(256) NOT NULL, salt VARCHAR(64) NOT NULL, games_played INT DEFAULT 0, "
    "wins INT DEFAULT 0, best_height FLOAT DEFAULT 0.0, total_score INT DEFAULT 0, "
    "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)";

// The index on wt_sessions.username is declared inside its table here, since MySQL has no CREATE
// INDEX IF NOT EXISTS; SQLite gets it as a separate statement.
constexpr std::array<std::string_view, 5> MYSQL_OTHER_TABLES{
    "CREATE TABLE IF NOT EXISTS wt_highscores (player_name VARCHAR(64) PRIMARY KEY, mode VARCHAR(32) DEFAULT 'Solo', "
    "height_blocks FLOAT NOT NULL, blocks_placed INT NOT NULL, score INT NOT NULL, "
    "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS wt_matches (id INT AUTO_INCREMENT PRIMARY KEY, player1 VARCHAR(64) NOT NULL, "
    "player2 VARCHAR(64) NOT NULL, winner VARCHAR(64) NOT NULL, p1_height FLOAT NOT NULL, p2_height FLOAT NOT NULL, "
    "played_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS wt_active_rooms (room_code VARCHAR(16) PRIMARY KEY, host_ip VARCHAR(64) NOT NULL, "
    "port INT NOT NULL, server_name VARCHAR(64), mode VARCHAR(16) DEFAULT 'RACE', target_height FLOAT DEFAULT 15.0, "
    "drop_seconds FLOAT DEFAULT 10.0, created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS wt_ratings (username VARCHAR(64) PRIMARY KEY, rating DOUBLE NOT NULL, "
    "deviation DOUBLE NOT NULL, volatility DOUBLE NOT NULL, games INT NOT NULL DEFAULT 0, "
    "rated_day INT NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS wt_sessions (token_hash CHAR(64) PRIMARY KEY, username VARCHAR(64) NOT NULL, "
    "issued_at BIGINT NOT NULL, expires_at BIGINT NOT NULL, last_run VARCHAR(128), "
    "played_ms BIGINT NOT NULL DEFAULT 0, INDEX wt_sessions_by_username (username))",
};

// Widening of older, narrower password columns, in this order.
struct ColumnWidening {
  std::string_view column;
  std::string_view statement;
};
// MODIFY replaces the whole column definition, so NOT NULL has to be repeated or password_hash
// would become nullable. password_column_widths() returns its widths by index into this array.
constexpr std::array<ColumnWidening, 2> MYSQL_WIDENINGS{{
    {"password_hash", "ALTER TABLE wt_accounts MODIFY password_hash VARCHAR(256) NOT NULL"},
    {"password_plain", "ALTER TABLE wt_accounts MODIFY password_plain VARCHAR(256)"},
}};

void print_status(const std::string& line) { log_line(line); }

// The declared widths in characters of the password columns (MYSQL_WIDENINGS'
// order), read from the table's own definition: an information_schema query
// builds temporary tables, and a MariaDB 10.11 server was seen crashing in one
// while other schemas came and went. A type without a width (TEXT) counts as
// wide enough, a missing column as 0; nullopt, with the reason, when the
// definition cannot be read.
std::optional<std::array<int, 2>> password_column_widths(SqlSession& s, std::string& error) {
  const SqlResult r = s.run("SHOW CREATE TABLE wt_accounts");
  // The answer is one row holding the table name and then the CREATE statement, hence the need for
  // two columns.
  if (!r.ok || r.rows.empty() || r.rows[0].size() < 2) {
    error = r.ok ? "SHOW CREATE TABLE wt_accounts: no definition" : r.error;
    return std::nullopt;
  }
  std::string ddl = r.rows[0][1].as_text();
  // Lower-casing lets one comparison match VARCHAR and varchar alike. The lambda takes unsigned
  // char because tolower is undefined for negative values, which bytes above 127 can be where char
  // is signed.
  std::transform(ddl.begin(), ddl.end(), ddl.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::array<int, 2> widths{};
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The backticks and the trailing blank pin the match to the column's own definition, so that
    // the type starts right after it; a bare name could also match inside a longer one.
    const std::string column = "`" + std::string(MYSQL_WIDENINGS[i].column) + "` ";
    const std::size_t at = ddl.find(column);
    if (at == std::string::npos) continue;
    const std::size_t type = at + column.size();
    const bool sized = ddl.compare(type, 8, "varchar(") == 0 || ddl.compare(type, 5, "char(") == 0;
    // For "varchar(128) not null" the search finds the bracket, and atoi reads from the next
    // character up to ")", giving 128.
    widths[i] = sized ? std::atoi(ddl.c_str() + ddl.find('(', type) + 1) : PASSWORD_COLUMN_WIDTH;
  }
  return widths;
}

bool is_this_machine(std::string_view host) { return host == "localhost" || host == "127.0.0.1"; }

// The first host of the list that accepts the login; a host that fails is passed
// over silently (its error text may name the account, never the password).
std::unique_ptr<MysqlConnection> connect_first(const DatabaseSettings& s, std::string* answered_host) {
  // Hosts are tried one after another, so their timeouts add up: three silent hosts at 3 s each
  // hold the caller for about 9 s.
  for (const std::string& host : s.mysql_hosts) {
    const MysqlParams params{host, s.mysql_port, s.mysql_user, s.mysql_password, s.mysql_schema, s.connect_timeout_s};
    std::string error;
    if (auto conn = MysqlConnection::connect(params, error)) {
      if (answered_host != nullptr) *answered_host = host;
      return conn;
    }
  }
  return nullptr;
}

}  // namespace

std::string_view backend_name(Backend backend) { return backend == Backend::MySQL ? "MySQL" : "SQLite"; }

std::vector<std::string> hosts_to_try(std::string_view db_host, std::string_view deployment_host) {
  std::vector<std::string> hosts;
  auto add = [&hosts](std::string_view host) {
    if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.emplace_back(host);
  };
  if (!is_this_machine(db_host)) add(db_host);
  add(deployment_host);
  add("localhost");
  return hosts;
}

std::string_view deployment_db_host() { return WT_DEPLOYMENT_DB_HOST; }

std::string choose_sqlite_path(const std::string& data_dir, const std::string& base_dir) {
  const fs::path primary = fs::path(data_dir) / DATABASE_FILE_NAME;
  const fs::path alternative = fs::path(base_dir) / DATABASE_FILE_NAME;
  std::error_code ec;
  // The error_code overloads do not throw; a path that cannot be examined counts as absent. When
  // both files exist, the data folder's wins.
  if (!fs::exists(primary, ec) && fs::exists(alternative, ec)) return alternative.string();
  return primary.string();
}

// The connect timeout and keep_password_copies stay at their defaults; a caller that wants others
// changes the returned settings before constructing the manager.
DatabaseSettings database_settings_from_environment() {
  const EnvSettings& env = env_settings();
  DatabaseSettings s;
  s.mysql_hosts = hosts_to_try(env.db_host, deployment_db_host());
  s.mysql_port = env.db_port;
  s.mysql_user = env.db_user;
  s.mysql_password = env.db_password;
  s.mysql_schema = env.db_name;
  s.sqlite_path = choose_sqlite_path(DATA_DIR(), BASE_DIR());
  s.key_file = key_file_paths(DATA_DIR(), BASE_DIR());
  return s;
}

DatabaseManager::DatabaseManager(DatabaseSettings settings) : settings_(std::move(settings)) { _connect_and_setup(); }

// Defined here rather than in the header, where MysqlConnection is only declared: unique_ptr needs
// the complete type to delete it.
DatabaseManager::~DatabaseManager() = default;

void DatabaseManager::_connect_and_setup() {
  std::string host;
  mysql_conn_ = connect_first(settings_, &host);
  if (mysql_conn_) {
    // Has to be set before the tables are created, because _open_session() goes by backend_, which
    // starts as SQLite and would lead to the local file.
    backend_ = Backend::MySQL;
    _create_mysql_tables();
    status_line_ = std::string(STATUS_PREFIX) + "Erfolgreich verbunden mit MySQL auf " + host +
                   " (Datenbank: " + settings_.mysql_schema + ")";
    print_status(status_line_);
    return;
  }
  backend_ = Backend::SQLite;
  status_line_ = std::string(STATUS_PREFIX) + "Offline-Fallback aktiviert: Verwende lokales SQLite (" +
                 settings_.sqlite_path + ")";
  print_status(status_line_);
  _create_sqlite_tables();
}

// Without a session or the accounts table the remaining steps are skipped. No commit is needed, as
// MySQL commits implicitly around each of these schema statements.
void DatabaseManager::_create_mysql_tables() {
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return;
  SqlSession& s = *open.session;
  if (!s.run(MYSQL_ACCOUNTS_TABLE).ok) return;
  // Widen only what is narrower, so a normal start never alters the shared table.
  std::string unread;
  const auto widths = password_column_widths(s, unread);
  for (std::size_t i = 0; i < MYSQL_WIDENINGS.size(); ++i) {
    // Widths of 128 and 256 alter password_hash only. When the widths could not be read, both
    // statements are tried, and a failed first one ends the loop.
    if (widths && (*widths)[i] >= PASSWORD_COLUMN_WIDTH) continue;
    if (!s.run(MYSQL_WIDENINGS[i].statement).ok) break;
  }
  // Each on its own: a server's account may lack the grants for the game's other tables.
  for (std::string_view table : MYSQL_OTHER_TABLES) (void)s.run(table);
}

void DatabaseManager::_create_sqlite_tables() {
  SessionOpen open = _get_sqlite_conn(TxMode::Write);
  std::string error = open.error;
  if (open.session) {
    for (std::string_view table : SQLITE_TABLES) {
      const SqlResult r = open.session->run(table);
      if (!r.ok) {
        error = r.error;
        break;
      }
    }
    // The commit runs only if the session opened and no statement reported an error, so the tables
    // are created together in one write transaction.
    if (error.empty()) error = open.session->commit().error;
  }
  // Every operation will report its own failure; say once why.
  if (!error.empty()) print_status(std::string(STATUS_PREFIX) + "Lokale Datenbank nicht verwendbar: " + error);
}

// The pointer stays owned by mysql_conn_ and is good only until a later call replaces the
// connection, so callers fetch it anew for each operation. Null means that no host answered; the
// next call walks the list again.
MysqlConnection* DatabaseManager::_get_mysql_conn() {
  if (mysql_conn_ && mysql_conn_->ping()) return mysql_conn_.get();
  mysql_conn_.reset();  // a lost link: walk the host list again
  mysql_conn_ = connect_first(settings_, nullptr);
  return mysql_conn_.get();
}

SessionOpen DatabaseManager::_get_sqlite_conn(TxMode mode) {
  return open_sqlite_session(settings_.sqlite_path, mode, SQLITE_LOCK_WAIT_MS);
}

SessionOpen DatabaseManager::_open_session(TxMode mode) {
  if (backend_ == Backend::SQLite) return _get_sqlite_conn(mode);
  MysqlConnection* conn = _get_mysql_conn();
  if (conn == nullptr) {
    SessionOpen none;
    // Sets a dead server apart from a session that failed with an error text; schema_gap() words
    // its answer by this flag.
    none.unreachable = true;
    return none;
  }
  return conn->session(mode);
}

// Asks for a live connection first, so it may reconnect, and it also returns empty text when no
// host answers.
std::string DatabaseManager::mysql_tls_cipher() {
  if (backend_ != Backend::MySQL) return {};
  MysqlConnection* conn = _get_mysql_conn();
  return conn == nullptr ? std::string() : conn->tls_cipher();
}

namespace {

// The columns each table the game server uses must have, as this version writes them.
struct ExpectedTable {
  std::string_view name;
  std::string_view columns;
};
// Lists what the game server uses, so wt_active_rooms is absent. A column added to one of these
// tables belongs here and in both backends' definitions.
constexpr std::array<ExpectedTable, 5> EXPECTED_TABLES{{
    {"wt_accounts",
     "username, password_plain, password_hash, salt, games_played, wins, best_height, total_score, created_at"},
    {"wt_highscores", "player_name, mode, height_blocks, blocks_placed, score, created_at"},
    {"wt_matches", "id, player1, player2, winner, p1_height, p2_height, played_at"},
    {"wt_ratings", "username, rating, deviation, volatility, games, rated_day"},
    {"wt_sessions", "token_hash, username, issued_at, expires_at, last_run, played_ms"},
}};

}  // namespace

std::string DatabaseManager::schema_gap() {
  SessionOpen open = _open_session(TxMode::Read);
  if (!open.session) return open.unreachable ? std::string("Datenbank nicht erreichbar!") : open.error;
  SqlSession& s = *open.session;
  for (const ExpectedTable& table : EXPECTED_TABLES) {
    // LIMIT 0 fetches no rows, yet the database still has to resolve the table and each column
    // name, so a missing one fails the statement.
    const SqlResult r = s.run("SELECT " + std::string(table.columns) + " FROM " + std::string(table.name) + " LIMIT 0");
    if (!r.ok) return std::string(table.name) + ": " + r.error;
  }
  // The width check is for MySQL only: SQLite declares these columns as TEXT, without a width.
  if (backend_ != Backend::MySQL) return {};
  // Password columns from before the wider hashes (widened at start where the grants allow it).
  std::string unread;
  const auto widths = password_column_widths(s, unread);
  if (!widths) return unread;
  for (std::size_t i = 0; i < MYSQL_WIDENINGS.size(); ++i) {
    if ((*widths)[i] < PASSWORD_COLUMN_WIDTH) {
      // A leftover 128-character hash column reads "wt_accounts.password_hash VARCHAR(128) <
      // VARCHAR(256)".
      return "wt_accounts." + std::string(MYSQL_WIDENINGS[i].column) + " VARCHAR(" + std::to_string((*widths)[i]) +
             ") < VARCHAR(" + std::to_string(PASSWORD_COLUMN_WIDTH) + ")";
    }
  }
  return {};
}

DatabaseManager& db() {
  // Built once, on the first call, which therefore waits for the host attempts and table setup;
  // later changes to the environment have no effect on it.
  static DatabaseManager instance(database_settings_from_environment());
  return instance;
}

}  // namespace wt
