// Two real games that only connect out: the battle driver as both players, with
// a game server on loopback as the only way between them. A room by its code and
// a quick match, each played to its banner and through two rematches, while
// neither game holds a socket that waits for others.
#include <gtest/gtest.h>

#include <string>

#include "server/server_process.h"
#include "support/battle_pair.h"

namespace wt::test {

TEST(BattlesThroughTheGameServer, ByCodeAndByQuickMatchWithNoSocketOpenForOthers) {
  for (const char* join : {"server", "quick"}) {
    SCOPED_TRACE(join);
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << server.log();
    TempDir dir;
    const BattlePair pair =
        play_battles(dir, join, {"DB_HOST=", "DB_PORT=1", "WT_GAME_SERVER=127.0.0.1:" + std::to_string(server.port()),
                                 "WT_GAME_SERVER_CA=" + test_authority().ca_file()});
    // Who wins is the two processes' race (their frames are not capped): each of
    // the first two battles has one winner and one loser, the third ends when
    // the guest leaves, and both end cleanly.
    ASSERT_TRUE(pair.host.finished) << pair.host.output;
    ASSERT_TRUE(pair.guest.finished) << pair.guest.output;
    const std::vector<std::string> host = lines_starting(pair.host.output, "RESULT");
    const std::vector<std::string> guest = lines_starting(pair.guest.output, "RESULT");
    ASSERT_GE(host.size(), 3u) << pair.host.output;
    ASSERT_GE(guest.size(), 2u) << pair.guest.output;
    for (std::size_t round = 0; round < 2; ++round) {
      const bool host_won = host[round].ends_with(" won");
      EXPECT_EQ(guest[round], "RESULT " + std::to_string(round + 1) + (host_won ? " lost" : " won"));
    }
    EXPECT_TRUE(host[2].starts_with("RESULT 3 ")) << host[2];
    EXPECT_EQ(lines_starting(pair.host.output, "DONE").size(), 1u);
    EXPECT_EQ(lines_starting(pair.guest.output, "DONE").size(), 1u);
    for (const BattleSide* side : {&pair.host, &pair.guest}) {
      const std::vector<std::string> looks = lines_starting(side->output, "LISTENING");
      EXPECT_GE(looks.size(), 4u) << side->output;  // rooms and battles, each round
      for (const std::string& look : looks) EXPECT_TRUE(look.ends_with(" 0")) << look;
    }
    if (std::string(join) == "server") {
      const std::vector<std::string> rooms = lines_starting(pair.host.output, "ROOM");
      ASSERT_EQ(rooms.size(), 1u) << pair.host.output;
      EXPECT_TRUE(rooms[0].ends_with(" 0")) << rooms[0];  // no port of its own
    }
  }
}

}  // namespace wt::test
