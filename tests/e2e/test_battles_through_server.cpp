// Two real games that only connect out: the battle driver as both players, with
// a game server on loopback as the only way between them. A room by its code and
// a quick match, each played to its banner and through two rematches, while
// neither game holds a socket that waits for others.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "screens_runner.h"
#include "net/game_server_protocol.h"
#include "net/game_server_request.h"
#include "server/server_process.h"
#include "silent_port.h"
#include "support/battle_pair.h"
#include "support/scoped_env.h"

namespace wt::test {

using namespace std::chrono_literals;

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

// Two players as the game is meant for them with a game server: each real game
// signs in (registering its name), both search a quick match, are paired as
// their accounts and play a battle to its end and a second one the guest
// leaves. The server records both battles and both ratings appear on the
// leaderboard's "Duell-Wertung" (RATINGS). The games never had a database's
// settings: none in their environment, no database file of their own, and
// nothing knocked on the database's usual port; accounts, matches and ratings
// live in the server's file alone.
TEST(BattlesThroughTheGameServer, TwoSignedInGamesBattleGetRatedAndNeverKnowADatabase) {
  TempDir server_dir;
  const std::string accounts = server_dir.file("accounts.db");
  ServerProcess server({"--accounts-file", accounts});
  ASSERT_GT(server.port(), 0) << server.log();
  // Where a game without database settings would look for one: MySQL's own
  // port (the test runs alone, so no other test knocks there meanwhile).
  const SilentDatabasePort database(3306);
  if (database.port() == 0) std::printf("Port 3306 belegt: nur die Umgebung der Spiele wird geprüft.\n");
  std::vector<std::unique_ptr<ScopedEnv>> no_database;
  for (const char* name : {"DB_HOST", "DB_PORT", "DB_USER", "DB_PASSWORD", "DB_NAME"}) {
    no_database.push_back(std::make_unique<ScopedEnv>(name));
  }
  TempDir dir;
  const BattlePair pair =
      play_battles(dir, "quick",
                   {"WT_GAME_SERVER=127.0.0.1:" + std::to_string(server.port()),
                    "WT_GAME_SERVER_CA=" + test_authority().ca_file()},
                   /*rounds=*/2, {}, "turm-geheim1");
  ASSERT_TRUE(pair.host.finished) << pair.host.output;
  ASSERT_TRUE(pair.guest.finished) << pair.guest.output;
  for (const BattleSide* side : {&pair.host, &pair.guest}) {
    EXPECT_EQ(lines_starting(side->output, "DATABASE_VARIABLES"), std::vector<std::string>{"DATABASE_VARIABLES none"});
    const std::vector<std::string> signed_in = lines_starting(side->output, "SIGNED_IN");
    ASSERT_EQ(signed_in.size(), 1u) << side->output;
    EXPECT_TRUE(signed_in[0].starts_with("SIGNED_IN yes")) << signed_in[0];
    EXPECT_FALSE(std::filesystem::exists(side->folder + "/wimzel_towers.db")) << side->folder;
  }
  // The first battle to its end: one winner, one loser.
  const std::vector<std::string> host = lines_starting(pair.host.output, "RESULT");
  const std::vector<std::string> guest = lines_starting(pair.guest.output, "RESULT");
  ASSERT_FALSE(host.empty()) << pair.host.output;
  ASSERT_FALSE(guest.empty()) << pair.guest.output;
  const bool host_won = host[0] == "RESULT 1 won";
  EXPECT_EQ(guest[0], host_won ? "RESULT 1 lost" : "RESULT 1 won");
  // Paired as their accounts, not as guests.
  const std::string log = server.log();
  EXPECT_TRUE(log.find("Hosti (") != std::string::npos && log.find("Gasti (") != std::string::npos) << log;
  EXPECT_EQ(sqlite(accounts, "SELECT username FROM wt_accounts ORDER BY username;"), "Gasti\nHosti\n");
  // The server recorded both battles (the second lost by the guest, who left)
  // and rated both accounts: the leaderboard's "Duell-Wertung" reads them.
  std::vector<RatingRow> rows;
  const auto both_rated = [&] {
    const GameServerAnswer answer =
        ask_game_server("127.0.0.1", server.port(), make_ratings_query(10), GAME_SERVER_TIMEOUT, test_trust());
    rows = answer.reply ? read_ratings_answer(*answer.reply).value_or(std::vector<RatingRow>{}) : rows;
    return rows.size() == 2 && rows[0].games == 2 && rows[1].games == 2;
  };
  ASSERT_TRUE(wait_until(both_rated, 10s)) << server.log();
  const std::string best = rows[0].username, other = rows[1].username;
  EXPECT_TRUE((best == "Hosti" && other == "Gasti") || (best == "Gasti" && other == "Hosti")) << best << ", " << other;
  if (host_won) {
    EXPECT_EQ(best, "Hosti");  // both battles
    EXPECT_GT(rows[0].rating, rows[1].rating);
  }
  EXPECT_EQ(sqlite(accounts, "SELECT COUNT(*) FROM wt_matches;"), "2\n");
  EXPECT_FALSE(database.knocked()) << "a connection reached the database port";
}

}  // namespace wt::test
