#include <gtest/gtest.h>

#include "db_support.h"

using namespace wt;

// Runs on a server of its own, which it restarts and then stops.
TEST(MysqlOutage, ReconnectsAfterARestartAndFailsCleanlyWhileDown) {
  test::PrivateMariadb server;
  ASSERT_TRUE(server.started());
  test::TempDir dir;
  DatabaseManager db(test::mysql_settings(server.info(), server.info().database, dir.path()));
  ASSERT_EQ(db.backend(), Backend::MySQL);
  ASSERT_TRUE(db.register_account("Anna", "geheim").ok);
  ASSERT_TRUE(db.register_room("123456", "127.0.0.1", 5555));

  ASSERT_TRUE(server.restart());
  EXPECT_TRUE(db.login_account("Anna", "geheim").ok);  // the dropped link is renewed by itself
  EXPECT_TRUE(db.get_room("123456"));
  EXPECT_TRUE(db.save_highscore("Anna", 10, 1.0, 1));

  ASSERT_TRUE(server.stop());
  const std::string unreachable = "Datenbank nicht erreichbar!";
  EXPECT_EQ(db.register_account("Berta", "geheim").message, unreachable);
  const LoginResult login = db.login_account("Anna", "geheim");
  EXPECT_EQ(login.message, unreachable);
  EXPECT_FALSE(login.account);
  EXPECT_EQ(db.change_username("Anna", "Anne").message, unreachable);
  EXPECT_EQ(db.change_password("Anna", "neu123").message, unreachable);
  EXPECT_FALSE(db.get_account("Anna"));
  db.update_account_stats("Anna", true, 3.0, 30);
  db.update_account_password_plain("Anna", "geheim");
  // Nothing was written, so none of these reports success.
  EXPECT_FALSE(db.save_highscore("Anna", 10, 1.0, 1));
  EXPECT_FALSE(db.record_multiplayer_match("Anna", "Berta", "Anna", 1.0, 2.0));
  EXPECT_FALSE(db.register_room("654321", "127.0.0.1", 5556));
  EXPECT_FALSE(db.unregister_room("123456"));
  EXPECT_FALSE(db.get_room("123456"));
  EXPECT_TRUE(db.get_top_highscores().empty());
  EXPECT_EQ(db.get_player_highscore("Anna").score, 0);
  EXPECT_EQ(db.backend(), Backend::MySQL);  // the backend never switches while the game runs
}
