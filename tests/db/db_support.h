// Shared pieces of the database tests: the MariaDB server the test command started,
// a private server for tests that stop and restart it, and a fixture that runs one
// case on both backends (a SQLite file in a temporary folder, a fresh MariaDB schema).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "data/database.h"
#include "data/sql_session.h"
#include "support/temp_dir.h"

namespace wt::test {

struct MariadbInfo {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string database;
};

// Reads a server.info file (key=value lines).
std::optional<MariadbInfo> read_mariadb_info(const std::string& path);
// The shared server of this test run (WT_MARIADB_INFO); an assertion failure, not a
// skip, when it is missing: both backends always run.
MariadbInfo shared_mariadb();

// Creates an empty schema on the server and drops it again at the end.
class ScratchSchema {
 public:
  explicit ScratchSchema(const MariadbInfo& server);
  ~ScratchSchema();
  ScratchSchema(const ScratchSchema&) = delete;
  ScratchSchema& operator=(const ScratchSchema&) = delete;
  const std::string& name() const { return name_; }

 private:
  MariadbInfo server_;
  std::string name_;
};

// A MariaDB server of one test's own (start, restart and stop), for tests that take
// it down; the shared server keeps serving the others.
class PrivateMariadb {
 public:
  PrivateMariadb();  // starts it; check started()
  ~PrivateMariadb();
  PrivateMariadb(const PrivateMariadb&) = delete;
  PrivateMariadb& operator=(const PrivateMariadb&) = delete;
  bool started() const { return info_.has_value(); }
  const MariadbInfo& info() const { return *info_; }
  bool restart();
  bool kill();  // SIGKILL, as in a crash; restart() brings it back on its data
  bool stop();

 private:
  bool run(const std::string& command);
  TempDir dir_;
  std::optional<MariadbInfo> info_;
};

// Settings for a manager on a MariaDB schema, with key and file folders in dir.
DatabaseSettings mysql_settings(const MariadbInfo& server, const std::string& schema, const std::string& dir);
// Settings for a manager on a SQLite file in dir (no MySQL host tried).
DatabaseSettings sqlite_settings(const std::string& dir);

// One case on both backends: db() is a fresh, empty database; sql() reads and writes
// its rows directly.
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;
  DatabaseManager& db() { return *db_; }
  bool is_mysql() const { return GetParam() == Backend::MySQL; }
  SqlResult sql(std::string_view statement, std::initializer_list<SqlValue> params = {});
  // Number of rows the query returns.
  std::size_t count(std::string_view query, std::initializer_list<SqlValue> params = {});

  TempDir dir_;
  std::unique_ptr<ScratchSchema> schema_;
  std::unique_ptr<MysqlConnection> raw_mysql_;
  std::unique_ptr<DatabaseManager> db_;
};

std::string backend_param_name(const ::testing::TestParamInfo<Backend>& info);

}  // namespace wt::test
