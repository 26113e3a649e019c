/*
 * Creates a database account that holds only the listed rights on the listed tables of one schema,
 * and hands out the environment a server needs to log in as it. The constructor creates the
 * account and grants table by table, the destructor drops it, and both send their SQL through
 * admin(), which uses the MariaDB instance's own login.
 */
#include "server/least_grants.h"

#include <gtest/gtest.h>

#include <utility>

namespace wt::test {
namespace {

constexpr const char* PASSWORD = "a-good-password";

// Table and rights, as in the README's GRANT lines.
const std::pair<const char*, const char*> GRANTS[] = {
    {"CREATE, SELECT, INSERT, UPDATE", "wt_accounts"},
    {"CREATE, SELECT, INSERT, UPDATE", "wt_highscores"},
    {"CREATE, SELECT, INSERT", "wt_matches"},
    {"CREATE, SELECT, INSERT, UPDATE", "wt_ratings"},
    {"CREATE, SELECT, INSERT, UPDATE, DELETE", "wt_sessions"},
    {"CREATE, SELECT, INSERT, UPDATE, DELETE", "wt_server_processes"},
    {"CREATE, SELECT, INSERT, UPDATE, DELETE", "wt_server_rooms"},
    {"CREATE, SELECT, INSERT, UPDATE, DELETE", "wt_quick_match_queue"},
};

}  // namespace

// The account name is built from schema_.name(), so schema_ must be declared before user_ in the
// class.
LeastGrantsAccount::LeastGrantsAccount()
    : mariadb_(shared_mariadb()), schema_(mariadb_), user_("'towers_" + schema_.name() + "'@'127.0.0.1'") {
  EXPECT_TRUE(admin("CREATE USER " + user_ + " IDENTIFIED BY '" + PASSWORD + "'").ok);
  for (const auto& [rights, table] : GRANTS) {
    // CREATE among the rights lets MariaDB accept a grant on a table that does not exist yet.
    const SqlResult r = admin("GRANT " + std::string(rights) + " ON `" + schema_.name() + "`." + table + " TO " + user_);
    EXPECT_TRUE(r.ok) << table << ": " << r.error;
  }
}

// Runs while schema_ still exists, since admin() connects to it.
LeastGrantsAccount::~LeastGrantsAccount() { admin("DROP USER " + user_); }

std::vector<std::string> LeastGrantsAccount::server_env() const {
  return {"DB_HOST=" + mariadb_.host, "DB_PORT=" + std::to_string(mariadb_.port), "DB_USER=towers_" + schema_.name(),
          std::string("DB_PASSWORD=") + PASSWORD, "DB_NAME=" + schema_.name()};
}

SqlResult LeastGrantsAccount::admin(const std::string& statement) const {
  std::string error;
  const auto connection = MysqlConnection::connect(
      MysqlParams{mariadb_.host, mariadb_.port, mariadb_.user, mariadb_.password, schema_.name()}, error);
  if (!connection) return {false, error, {}, 0};
  SessionOpen open = connection->session(TxMode::Write);
  if (!open.session) return {false, open.error, {}, 0};
  // Account statements commit implicitly in MariaDB, so no commit follows.
  return open.session->run(statement);
}

}  // namespace wt::test
