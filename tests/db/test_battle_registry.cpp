// Two game processes battle on the shared MariaDB: the host's room goes into the
// registry and the guest joins by the six-digit code alone. Only the host writes
// the matches, so each battle is recorded exactly once.
#include <gtest/gtest.h>

#include "db_support.h"
#include "support/battle_pair.h"

using namespace wt;
using namespace wt::test;

TEST(BattleRegistry, GuestJoinsByCodeAndEachBattleIsRecordedOnce) {
  const MariadbInfo server = shared_mariadb();
  ASSERT_FALSE(server.host.empty());
  ScratchSchema schema(server);
  TempDir dir;
  const BattlePair pair = play_battles(
      dir, "registry",
      {"DB_HOST=" + server.host, "DB_PORT=" + std::to_string(server.port), "DB_USER=" + server.user,
       "DB_PASSWORD=" + server.password, "DB_NAME=" + schema.name()});
  expect_three_battles(pair);
  EXPECT_EQ(lines_starting(pair.host.output, "REGISTERED"), std::vector<std::string>{"REGISTERED yes"});

  std::string error;
  auto conn = MysqlConnection::connect({server.host, server.port, server.user, server.password, schema.name(), 3},
                                       error);
  ASSERT_TRUE(conn) << error;
  SessionOpen open = conn->session(TxMode::Read);
  ASSERT_TRUE(open.session) << open.error;
  const SqlResult matches = open.session->run("SELECT player1, player2, winner FROM wt_matches");
  ASSERT_TRUE(matches.ok) << matches.error;
  ASSERT_EQ(matches.rows.size(), 3u);
  for (const SqlRow& row : matches.rows) {
    EXPECT_EQ(row[0].as_text(), "Hosti");
    EXPECT_EQ(row[1].as_text(), "Gasti");
    EXPECT_EQ(row[2].as_text(), "Hosti");
  }
  // The room left the registry when the host stopped its server.
  EXPECT_TRUE(open.session->run("SELECT room_code FROM wt_active_rooms").rows.empty());
}
