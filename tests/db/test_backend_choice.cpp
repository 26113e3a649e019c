/*
 * These tests pin down how a DatabaseManager settles on its backend when it is built, and which
 * tables it leaves there. The host order and the SQLite path are checked as plain functions first.
 * Managers are then built against a server that answers, a port that refuses, a listener that
 * stays silent and a file that cannot be opened. The schema tests look at the result through a
 * second connection instead of the manager, and both measure it against one table of expected
 * columns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "db_support.h"
#include "net/socket.h"

using namespace wt;
namespace fs = std::filesystem;

namespace {

// A listening TCP socket on 127.0.0.1 that never accepts: a server that does not answer.
class SilentListener {
 public:
  // Port 0 lets the system pick a free port, which local_port() then reads back; if a step fails,
  // port_ stays 0. The backlog from listen() lets the kernel complete a client's connect although
  // nothing accepts it, so the client gets through and then waits for a greeting that never comes.
  SilentListener() : socket_(Socket::tcp()) {
    if (socket_.valid() && socket_.bind("127.0.0.1", 0) && socket_.listen(4)) port_ = socket_.local_port();
  }
  int port() const { return port_; }

 private:
  // Holds the port open for as long as the object lives, so a test must keep its listener in scope
  // while a manager connects.
  Socket socket_;
  int port_ = 0;
};

// A port on 127.0.0.1 that nobody listens on (closed right after binding).
int closed_port() {
  const SilentListener probe;
  return probe.port();
}

}  // namespace

TEST(HostsToTry, OrderWithoutDuplicates) {
  const struct {
    const char* db_host;
    const char* deployment;
    std::vector<std::string> hosts;
  } cases[] = {
      {"", "db.example.org", {"db.example.org", "localhost"}},
      {"localhost", "db.example.org", {"db.example.org", "localhost"}},
      {"127.0.0.1", "db.example.org", {"db.example.org", "localhost"}},
      {"mysql.lan", "db.example.org", {"mysql.lan", "db.example.org", "localhost"}},
      {"db.example.org", "db.example.org", {"db.example.org", "localhost"}},
      {"", "", {"localhost"}},  // a build without a deployment server
      {"mysql.lan", "", {"mysql.lan", "localhost"}},
  };
  // Comparing whole vectors checks the order as well as the members.
  for (const auto& c : cases) EXPECT_EQ(hosts_to_try(c.db_host, c.deployment), c.hosts) << c.db_host;
}

TEST(SqlitePath, DataFolderUnlessOnlyTheProgramFolderHasAFile) {
  test::TempDir data, base;
  EXPECT_EQ(test::path_form(choose_sqlite_path(data.path(), base.path())),
            test::path_form(data.file("wimzel_towers.db")));
  // An empty file is enough, since only its existence decides. The temporary stream closes at the
  // end of the statement, so the file is there before the next call.
  std::ofstream(base.file("wimzel_towers.db")) << "";
  EXPECT_EQ(test::path_form(choose_sqlite_path(data.path(), base.path())),
            test::path_form(base.file("wimzel_towers.db")));
  // With a file in both folders the data folder wins again.
  std::ofstream(data.file("wimzel_towers.db")) << "";
  EXPECT_EQ(test::path_form(choose_sqlite_path(data.path(), base.path())),
            test::path_form(data.file("wimzel_towers.db")));
}

TEST(BackendChoice, FirstAnsweringMysqlHost) {
  const test::MariadbInfo server = test::shared_mariadb();
  ASSERT_FALSE(server.host.empty());
  // Declared before the manager and so destroyed after it: the schema is dropped only once the
  // manager is gone.
  test::ScratchSchema schema(server);
  test::TempDir dir;
  DatabaseSettings settings = test::mysql_settings(server, schema.name(), dir.path());
  // 127.0.0.2 is loopback too, but nothing listens there; "localhost" still uses the port.
  settings.mysql_hosts = {"127.0.0.2", "localhost"};
  DatabaseManager db(settings);
  EXPECT_EQ(db.backend(), Backend::MySQL);
  EXPECT_EQ(db.status_line(),
            "🏰 [Database] Erfolgreich verbunden mit MySQL auf localhost (Datenbank: " + schema.name() + ")");
  // The status line is meant to be shown, so it must not carry the password.
  EXPECT_EQ(db.status_line().find(server.password), std::string::npos);
  EXPECT_FALSE(db.mysql_tls_cipher().empty()) << "the test server offers TLS";
  // When MySQL answers, no SQLite file may be left behind as a side effect.
  EXPECT_FALSE(fs::exists(dir.file("wimzel_towers.db")));
}

TEST(BackendChoice, SqliteWhenNoHostAnswers) {
  test::TempDir dir;
  const SilentListener silent;
  DatabaseSettings settings = test::sqlite_settings(dir.path());
  settings.mysql_hosts = {"127.0.0.1", "localhost"};
  // The port applies to both hosts, so each one refuses and the list is exhausted before SQLite is
  // used.
  settings.mysql_port = closed_port();
  DatabaseManager refused(settings);
  EXPECT_EQ(refused.backend(), Backend::SQLite);
  EXPECT_EQ(refused.status_line(),
            "🏰 [Database] Offline-Fallback aktiviert: Verwende lokales SQLite (" + dir.file("wimzel_towers.db") + ")");
  EXPECT_TRUE(fs::exists(dir.file("wimzel_towers.db")));
  EXPECT_EQ(refused.mysql_tls_cipher(), "");

  // A server that accepts and never answers is given up after the connect time-out.
  settings.mysql_hosts = {"127.0.0.1"};
  settings.mysql_port = silent.port();
  // Keeps the wait on the silent listener short.
  settings.connect_timeout_s = 1;
  DatabaseManager silent_db(settings);
  EXPECT_EQ(silent_db.backend(), Backend::SQLite);
  // Shows that the fallback can be written to, not just that it was chosen. The first manager used
  // the same file but registered nobody, so the name is still free.
  EXPECT_TRUE(silent_db.register_account("Anna", "geheim").ok);
}

TEST(BackendChoice, UnusableSqliteFileFailsEachOperationWithItsMessage) {
  test::TempDir dir;
  DatabaseSettings settings = test::sqlite_settings(dir.path());
  // SQLite creates a missing file but not a missing folder, so opening this path fails.
  settings.sqlite_path = dir.file("missing-folder/wimzel_towers.db");
  DatabaseManager db(settings);
  // Construction still succeeds; the failure surfaces in each operation, as a message where the
  // result has one and otherwise as false or an empty list.
  EXPECT_EQ(db.backend(), Backend::SQLite);
  const AccountResult r = db.register_account("Anna", "geheim");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.starts_with("Fehler bei Registrierung: ")) << r.message;
  EXPECT_TRUE(db.login_account("Anna", "geheim").message.starts_with("Login-Fehler: "));
  EXPECT_FALSE(db.save_highscore("Anna", 1, 1.0, 1));
  EXPECT_TRUE(db.get_top_highscores().empty());
  EXPECT_FALSE(db.register_room("123456", "127.0.0.1", 5555));
}

namespace {

// Column name, declared type, not-null flag, default and primary-key flag of each table.
using ColumnDef = std::tuple<std::string, std::string, int, std::string, int>;

// Columns stand in table order, because both schema tests compare by position. Defaults are kept
// as SQL text, so 'Solo' keeps its quotes. Text primary keys have a not-null flag of 0, since
// SQLite does not imply NOT NULL for them.
const std::map<std::string, std::vector<ColumnDef>> SQLITE_SCHEMA = {
    {"wt_accounts",
     {{"username", "TEXT", 0, "", 1},
      {"password_plain", "TEXT", 0, "", 0},
      {"password_hash", "TEXT", 1, "", 0},
      {"salt", "TEXT", 1, "", 0},
      {"games_played", "INTEGER", 0, "0", 0},
      {"wins", "INTEGER", 0, "0", 0},
      {"best_height", "REAL", 0, "0.0", 0},
      {"total_score", "INTEGER", 0, "0", 0},
      {"created_at", "TIMESTAMP", 0, "CURRENT_TIMESTAMP", 0}}},
    {"wt_highscores",
     {{"player_name", "TEXT", 0, "", 1},
      {"mode", "TEXT", 0, "'Solo'", 0},
      {"height_blocks", "REAL", 1, "", 0},
      {"blocks_placed", "INTEGER", 1, "", 0},
      {"score", "INTEGER", 1, "", 0},
      {"created_at", "TIMESTAMP", 0, "CURRENT_TIMESTAMP", 0}}},
    {"wt_matches",
     {{"id", "INTEGER", 0, "", 1},
      {"player1", "TEXT", 1, "", 0},
      {"player2", "TEXT", 1, "", 0},
      {"winner", "TEXT", 1, "", 0},
      {"p1_height", "REAL", 1, "", 0},
      {"p2_height", "REAL", 1, "", 0},
      {"played_at", "TIMESTAMP", 0, "CURRENT_TIMESTAMP", 0}}},
    {"wt_active_rooms",
     {{"room_code", "TEXT", 0, "", 1},
      {"host_ip", "TEXT", 1, "", 0},
      {"port", "INTEGER", 1, "", 0},
      {"server_name", "TEXT", 0, "", 0},
      {"mode", "TEXT", 0, "'RACE'", 0},
      {"target_height", "REAL", 0, "15.0", 0},
      {"drop_seconds", "REAL", 0, "10.0", 0},
      {"created_at", "TIMESTAMP", 0, "CURRENT_TIMESTAMP", 0}}},
    {"wt_ratings",
     {{"username", "TEXT", 0, "", 1},
      {"rating", "REAL", 1, "", 0},
      {"deviation", "REAL", 1, "", 0},
      {"volatility", "REAL", 1, "", 0},
      {"games", "INTEGER", 1, "0", 0},
      {"rated_day", "INTEGER", 1, "0", 0}}},
    {"wt_sessions",
     {{"token_hash", "TEXT", 0, "", 1},
      {"username", "TEXT", 1, "", 0},
      {"issued_at", "INTEGER", 1, "", 0},
      {"expires_at", "INTEGER", 1, "", 0},
      {"last_run", "TEXT", 0, "", 0},
      {"played_ms", "INTEGER", 1, "0", 0}}},
};

}  // namespace

TEST(Schema, SqliteFileHoldsExactlyTheFiveTables) {
  test::TempDir dir;
  DatabaseManager db(test::sqlite_settings(dir.path()));
  // Building the manager is all that happened before this, so the tables must come from its
  // constructor.
  SessionOpen open = open_sqlite_session(db.sqlite_path(), TxMode::Read, 1000);
  ASSERT_TRUE(open.session) << open.error;
  const SqlResult tables = open.session->run(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  std::vector<std::string> names;
  for (const SqlRow& r : tables.rows) names.push_back(r[0].as_text());
  EXPECT_EQ(names, (std::vector<std::string>{"wt_accounts", "wt_active_rooms", "wt_highscores", "wt_matches",
                                             "wt_ratings", "wt_sessions"}));
  for (const auto& [table, columns] : SQLITE_SCHEMA) {
    const SqlResult info = open.session->run("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)",
                                             {table});
    std::vector<ColumnDef> actual;
    for (const SqlRow& r : info.rows) {
      actual.emplace_back(r[0].as_text(), r[1].as_text(), r[2].as_int32(), r[3].as_text(), r[4].as_int32());
    }
    EXPECT_EQ(actual, columns) << table;
  }
}

TEST(Schema, MysqlTablesAndWidenedPasswordColumns) {
  const test::MariadbInfo server = test::shared_mariadb();
  ASSERT_FALSE(server.host.empty());
  test::ScratchSchema schema(server);
  std::string error;
  auto raw = MysqlConnection::connect({server.host, server.port, server.user, server.password, schema.name(), 3}, error);
  ASSERT_TRUE(raw) << error;
  // A table of an older version with narrower password columns.
  ASSERT_TRUE(raw->session(TxMode::Write)
                  .session
                  ->run("CREATE TABLE wt_accounts (username VARCHAR(64) PRIMARY KEY, password_plain VARCHAR(100), "
                        "password_hash VARCHAR(128) NOT NULL, salt VARCHAR(64) NOT NULL, games_played INT DEFAULT 0, "
                        "wins INT DEFAULT 0, best_height FLOAT DEFAULT 0.0, total_score INT DEFAULT 0, "
                        "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)")
                  .ok);
  test::TempDir dir;
  // Built only after the narrow table exists, so the constructor has to widen the columns of a
  // table it finds, not just create missing ones.
  DatabaseManager db(test::mysql_settings(server, schema.name(), dir.path()));
  ASSERT_EQ(db.backend(), Backend::MySQL);

  // Read from each table's own definition: the server's information_schema, asked while other
  // tests change tables, has answered with nothing (and once crashed the server).
  const auto read = raw->session(TxMode::Read);
  const SqlResult tables = read.session->run("SHOW TABLES");
  ASSERT_TRUE(tables.ok) << tables.error;
  std::map<std::string, std::vector<std::string>> by_table;
  for (const SqlRow& t : tables.rows) {
    const std::string table = t[0].as_text();
    // An identifier cannot be bound as a parameter, so the name just read from SHOW TABLES is put
    // in backticks.
    const SqlResult ddl = read.session->run("SHOW CREATE TABLE `" + table + "`");
    ASSERT_TRUE(ddl.ok && !ddl.rows.empty()) << table << ": " << ddl.error;
    std::istringstream lines(ddl.rows[0][1].as_text());
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("  `")) continue;  // keys and the table's own clauses
      // For "  `password_hash` varchar(256) NOT NULL," the name starts at 3 and name_end is 16;
      // the type starts at 18 and type_end is 30. That gives "password_hash varchar(256)", to
      // which NOT NULL is added below. Defaults are dropped.
      const std::size_t name_end = line.find('`', 3);
      const std::size_t type_end = line.find_first_of(" ,", name_end + 2);
      std::string column = line.substr(3, name_end - 3) + " " + line.substr(name_end + 2, type_end - name_end - 2);
      if (line.find(" NOT NULL") != std::string::npos) column += " NOT NULL";
      by_table[table].push_back(column);
    }
  }
  ASSERT_EQ(by_table.size(), 6u);
  EXPECT_EQ(by_table["wt_accounts"][1], "password_plain varchar(256)");
  EXPECT_EQ(by_table["wt_accounts"][2], "password_hash varchar(256) NOT NULL");
  // Only names and order are shared between the backends; the types differ, so a few are checked
  // singly below.
  for (const auto& [table, columns] : SQLITE_SCHEMA) {
    // Must stop the test on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(by_table[table].size(), columns.size()) << table;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // The added space makes the whole name match, not just a longer name's beginning.
      EXPECT_TRUE(by_table[table][i].starts_with(std::get<0>(columns[i]) + " ")) << by_table[table][i];
    }
  }
  EXPECT_EQ(by_table["wt_matches"][0], "id int(11) NOT NULL");
  EXPECT_EQ(by_table["wt_highscores"][2], "height_blocks float NOT NULL");
  EXPECT_EQ(by_table["wt_ratings"][1], "rating double NOT NULL");
}
