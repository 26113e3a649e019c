// Two game processes battle on loopback, each with its own SQLite file: the guest
// finds the room by LAN discovery, then by the host's address.
#include <gtest/gtest.h>

#include "support/battle_pair.h"

using namespace wt;
using namespace wt::test;

TEST(BattleEndToEnd, JoinByDiscoveryAndByAddressOnTwoSqliteFiles) {
  for (const char* join : {"discovery", "address"}) {
    SCOPED_TRACE(join);
    TempDir dir;
    // An empty DB_HOST skips the shared server: each side keeps its own file.
    const BattlePair pair = play_battles(dir, join, {"DB_HOST=", "DB_PORT=1"});
    expect_three_battles(pair);
    // Each side records the battles it saw decided: the host all three, the guest
    // the two it lost (it left the third before it was decided).
    EXPECT_EQ(sqlite_match_rows(pair.host.folder + "/wimzel_towers.db"), 3);
    EXPECT_EQ(sqlite_match_rows(pair.guest.folder + "/wimzel_towers.db"), 2);
  }
}
