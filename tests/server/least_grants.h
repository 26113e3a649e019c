// The game server's database account as the README names it: a scratch schema
// on the test run's MariaDB server and a user with exactly those grants (no
// DROP, no ALTER, no GRANT, no DELETE of accounts, scores, matches or ratings),
// dropped again at the end.
#pragma once

#include <string>
#include <vector>

#include "data/sql_session.h"
#include "db/db_support.h"

namespace wt::test {

class LeastGrantsAccount {
 public:
  LeastGrantsAccount();
  ~LeastGrantsAccount();
  LeastGrantsAccount(const LeastGrantsAccount&) = delete;
  LeastGrantsAccount& operator=(const LeastGrantsAccount&) = delete;

  // The server's environment for it (DB_HOST, DB_PORT, DB_USER, DB_PASSWORD, DB_NAME).
  std::vector<std::string> server_env() const;
  // A statement as the administrator, in the scratch schema.
  SqlResult admin(const std::string& statement) const;

 private:
  MariadbInfo mariadb_;
  ScratchSchema schema_;
  std::string user_;
};

}  // namespace wt::test
