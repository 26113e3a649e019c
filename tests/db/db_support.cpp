/*
 * Supplies the database tests with servers, throwaway schemas and manager settings, and carries
 * the fixture that runs a case on SQLite or MariaDB. Connection data comes from an info file,
 * named by the environment for the shared server or found in a private server's own folder after
 * its start. For MariaDB, the fixture builds a schema, then a raw connection and a manager on it,
 * and takes them down in reverse. Helpers report trouble as test failures and then return, so
 * callers must still check what they got.
 */
#include "db_support.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>

#include "core/process.h"

namespace wt::test {

namespace {
long process_id() {
#ifdef _WIN32
  return static_cast<long>(::_getpid());
#else
  return static_cast<long>(::getpid());
#endif
}
}  // namespace

// Lines without '=' are skipped, and a password may itself contain '='. A missing key reads as an
// empty string, which atoi turns into port 0, so a file lacking host, port or user gives nullopt;
// password and database may be empty.
std::optional<MariadbInfo> read_mariadb_info(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  MariadbInfo info{values["host"], std::atoi(values["port"].c_str()), values["user"], values["password"],
                   values["database"]};
  if (info.host.empty() || info.port <= 0 || info.user.empty()) return std::nullopt;
  return info;
}

// ADD_FAILURE does not end the test, so a caller gets an info with an empty host and has to stop
// by itself, as SetUp does.
MariadbInfo shared_mariadb() {
  const char* path = std::getenv("WT_MARIADB_INFO");
  std::optional<MariadbInfo> info = path != nullptr ? read_mariadb_info(path) : std::nullopt;
  if (!info) {
    ADD_FAILURE() << "No MariaDB test server: WT_MARIADB_INFO=" << (path != nullptr ? path : "(unset)")
                  << " does not name a server.info file. Run the tests through ctest, which starts the server.";
    return {};
  }
  return *info;
}

namespace {

std::unique_ptr<MysqlConnection> connect(const MariadbInfo& server, const std::string& schema) {
  std::string error;
  auto conn = MysqlConnection::connect({server.host, server.port, server.user, server.password, schema, 3}, error);
  if (!conn) ADD_FAILURE() << "MariaDB connection failed: " << error;
  return conn;
}

// Needs no commit, because MariaDB commits CREATE DATABASE and DROP DATABASE implicitly; a
// statement that changes rows would need one. The ASSERT macros leave only this function, so the
// caller runs on after a failure.
void run_admin(const MariadbInfo& server, const std::string& statement) {
  auto conn = connect(server, "");
  if (!conn) return;
  SessionOpen open = conn->session(TxMode::Write);
  ASSERT_TRUE(open.session) << open.error;
  const SqlResult r = open.session->run(statement);
  ASSERT_TRUE(r.ok) << statement << ": " << r.error;
}

std::string tool_path() { return WT_MARIADB_SCRIPT; }

}  // namespace

// The process id keeps test processes running side by side apart, the counter the schemas within
// one process: process 4711 creates wimzel_test_4711_0, then wimzel_test_4711_1.
ScratchSchema::ScratchSchema(const MariadbInfo& server) : server_(server) {
  static std::atomic<int> counter{0};
  name_ = "wimzel_test_" + std::to_string(process_id()) + "_" + std::to_string(counter++);
  run_admin(server_, "CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
}

ScratchSchema::~ScratchSchema() { run_admin(server_, "DROP DATABASE IF EXISTS `" + name_ + "`"); }

PrivateMariadb::PrivateMariadb() {
  // When the start fails, info_ stays empty and info() must not be called. The file is read only
  // this once, so restart() leaves info() as it was.
  if (run("start")) info_ = read_mariadb_info(dir_.file("server.info"));
}

// Runs while dir_ still exists, since members are destroyed after this body.
PrivateMariadb::~PrivateMariadb() { run("stop"); }

bool PrivateMariadb::restart() { return run("restart"); }

bool PrivateMariadb::kill() { return run("kill"); }

bool PrivateMariadb::stop() { return run("stop"); }

bool PrivateMariadb::run(const std::string& command) {
  ProcessOptions options;
  options.timeout = std::chrono::seconds(120);
  const ProcessResult r = run_process({"bash", tool_path(), command, dir_.path()}, options);
  if (!r.ok()) ADD_FAILURE() << "mariadb_test_server.sh " << command << " failed: " << r.output;
  return r.ok();
}

DatabaseSettings mysql_settings(const MariadbInfo& server, const std::string& schema, const std::string& dir) {
  DatabaseSettings s;
  s.mysql_hosts = {server.host};
  s.mysql_port = server.port;
  s.mysql_user = server.user;
  s.mysql_password = server.password;
  s.mysql_schema = schema;
  s.sqlite_path = dir + "/wimzel_towers.db";
  s.key_file = key_file_paths(dir, dir + "/base");
  return s;
}

DatabaseSettings sqlite_settings(const std::string& dir) {
  DatabaseSettings s;
  s.sqlite_path = dir + "/wimzel_towers.db";
  s.key_file = key_file_paths(dir, dir + "/base");
  return s;
}

// The order matters: the raw connection and the manager both name the schema, so it must exist
// first. The SQLite case returns early and leaves schema_ and raw_mysql_ null.
void BackendTest::SetUp() {
  if (GetParam() == Backend::SQLite) {
    db_ = std::make_unique<DatabaseManager>(sqlite_settings(dir_.path()));
    return;
  }
  const MariadbInfo server = shared_mariadb();
  ASSERT_FALSE(server.host.empty());
  schema_ = std::make_unique<ScratchSchema>(server);
  raw_mysql_ = connect(server, schema_->name());
  ASSERT_TRUE(raw_mysql_);
  db_ = std::make_unique<DatabaseManager>(mysql_settings(server, schema_->name(), dir_.path()));
  // Without this check, a manager that ended up on another backend would let the MariaDB cases run
  // against the wrong database.
  ASSERT_EQ(db_->backend(), Backend::MySQL) << db_->status_line();
}

void BackendTest::TearDown() {
  db_.reset();
  raw_mysql_.reset();
  schema_.reset();
}

// Goes around the DatabaseManager with a write session of its own, and commits so that the
// manager's sessions can see the change. A failed statement skips the commit and fails the test.
SqlResult BackendTest::sql(std::string_view statement, std::initializer_list<SqlValue> params) {
  SessionOpen open = is_mysql() ? raw_mysql_->session(TxMode::Write)
                                : open_sqlite_session(db_->sqlite_path(), TxMode::Write, 1000);
  if (!open.session) return SqlResult{false, open.error, {}, 0};
  SqlResult r = open.session->run(statement, params);
  if (r.ok) {
    const SqlResult committed = open.session->commit();
    if (!committed.ok) return committed;
  }
  EXPECT_TRUE(r.ok) << statement << ": " << r.error;
  return r;
}

// Counts the rows returned, so pass a query that selects the rows themselves: a SELECT COUNT(*)
// would give 1 whatever the table holds.
std::size_t BackendTest::count(std::string_view query, std::initializer_list<SqlValue> params) {
  return sql(query, params).rows.size();
}

std::string backend_param_name(const ::testing::TestParamInfo<Backend>& info) {
  return std::string(backend_name(info.param));
}

}  // namespace wt::test
