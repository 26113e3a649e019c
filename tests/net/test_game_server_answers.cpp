// The game's readers of what a game server answers outside rooms, against
// answers a broken or hostile server might send.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "net/game_server_protocol.h"
#include "net/protocol.h"

namespace wt {
namespace {

// Has the form the account reader accepts, so a refusal in a row using it must come from something
// else.
const std::string TOKEN(64, 'a');

// Text that does not parse fails the test but yields an empty message, so the remaining checks
// still run.
Message answer_line(const std::string& text) {
  std::optional<Message> m = parse_message(text);
  EXPECT_TRUE(m) << text;
  return m.value_or(Message{});
}

// Runs each answer through read_account_answer and compares the view with the expectations in its
// row. Fields a row leaves out expect the defaults: no games, height 0 and no rating.
TEST(GameServerAnswers, AccountAnswersAreReadCleanedOrRefused) {
  const std::string long_name(10 * 1024, 'x');
  // When usable is false the answer must be refused as a whole, and the fields after it are not
  // looked at.
  struct Case {
    const char* what;
    std::string json;
    bool usable;
    std::string name = {};
    int games = 0;
    double best = 0;
    bool rated = false;
  };
  // Bad names refuse the answer, while bad numbers only fall back or are clamped: a text "5" gives
  // 0 games, -4 gives 0, 1e30 gives the largest int, and a height of 1e300 gives 100000. A name is
  // cleaned first, so one of control characters and a space ends up empty and is refused, and one
  // of 10240 characters is cut to 64.
  const Case cases[] = {
      {"a sign-in", R"({"type":"SIGNED_IN","token":")" + TOKEN +
                        R"(","expires_in":43200,"username":"Anna","best_height":7.5,"games_played":3,"wins":1})",
       true, "Anna", 3, 7.5},
      {"the account, rated", R"({"type":"ACCOUNT","username":"Anna","games_played":2,"rating":1500.0,"deviation":350.0})",
       true, "Anna", 2, 0, true},
      {"a sign-in without its token", R"({"type":"SIGNED_IN","username":"Anna"})", false},
      {"a token of the wrong form", R"({"type":"SIGNED_IN","token":"ABC","username":"Anna"})", false},
      {"another answer", R"({"type":"DONE","username":"Anna"})", false},
      {"an ERROR line", R"({"type":"ERROR","msg":"Falsches Passwort!"})", false},
      {"no name", R"({"type":"ACCOUNT","games_played":2})", false},
      {"a name of control characters only", R"({"type":"ACCOUNT","username":"\u0001\u0007 "})", false},
      {"a name that is a number", R"({"type":"ACCOUNT","username":12})", false},
      {"a name of 10 KB", R"({"type":"ACCOUNT","username":")" + long_name + R"("})", true, std::string(64, 'x')},
      {"numbers as texts count as nothing", R"({"type":"ACCOUNT","username":"Bo","games_played":"5","best_height":"9"})",
       true, "Bo", 0, 0},
      {"negative and overflowing numbers", R"({"type":"ACCOUNT","username":"Bo","games_played":-4,"best_height":1e300})",
       true, "Bo", 0, 100000.0},
      {"a count beyond int", R"({"type":"ACCOUNT","username":"Bo","games_played":1e30})", true, "Bo",
       std::numeric_limits<int>::max()},
      {"a rating without its deviation", R"({"type":"ACCOUNT","username":"Bo","rating":1600})", true, "Bo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<AccountView> view = read_account_answer(answer_line(c.json));
    // An assertion, since the view may be read only if it exists; a mismatch ends the test here,
    // and the trace names the row.
    ASSERT_EQ(view.has_value(), c.usable);
    if (!view) continue;
    EXPECT_EQ(view->username, c.name);
    EXPECT_EQ(view->games_played, c.games);
    EXPECT_DOUBLE_EQ(view->best_height, c.best);
    EXPECT_EQ(view->rating.has_value(), c.rated);
    // Checked against the same flag as the rating because the two come as a pair: 1600 without a
    // deviation leaves both unset.
    EXPECT_EQ(view->deviation.has_value(), c.rated);
    EXPECT_TRUE(view->provisional);  // unless the server says otherwise
  }
  // The table does not compare the token or its lifetime, so a sign-in is read once more to see
  // both passed through unchanged.
  const auto signed_in = read_account_answer(answer_line(R"({"type":"SIGNED_IN","token":")" + TOKEN +
                                                    R"(","expires_in":43200,"username":"Anna"})"));
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->token, TOKEN);
  EXPECT_EQ(signed_in->expires_in, 43200);
}

TEST(GameServerAnswers, ListAnswersKeepTheirGoodRowsOnly) {
  // One good row, then rows a reader must skip, then one with numbers to clamp.
  const Message leaderboard = answer_line(
      R"({"type":"LEADERBOARD","rows":[)"
      R"({"player_name":"Jule","mode":"Solo","height_blocks":12.4,"blocks_placed":23,"score":1830,"created_at":"2026-05-17 13:45:09"},)"
      R"(7, "text", null,)"
      R"({"mode":"Solo","height_blocks":1,"blocks_placed":1,"score":1},)"
      R"({"player_name":"Kim","height_blocks":"hoch","blocks_placed":1,"score":1},)"
      R"({"player_name":"Lu\u0000is","height_blocks":-3,"blocks_placed":1e12,"score":5,"mode":{"x":1}}]})");
  const auto rows = read_leaderboard_answer(leaderboard);
  ASSERT_TRUE(rows);
  // Of seven entries two survive. The number, the text, the null, the row without a player name
  // and the one with a height of "hoch" are dropped without spoiling their neighbours.
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].player_name, "Jule");
  // The seconds are cut off: "13:45:09" becomes "13:45".
  EXPECT_EQ((*rows)[0].created_at, "2026-05-17 13:45");
  EXPECT_EQ((*rows)[0].score, 1830);
  // The last row is repaired, not dropped: the NUL inside the name is removed, -3 blocks become 0,
  // 1e12 placed blocks become the largest int, and a mode that is an object reads as empty.
  EXPECT_EQ((*rows)[1].player_name, "Luis");
  EXPECT_EQ((*rows)[1].height_blocks, 0.0);
  EXPECT_EQ((*rows)[1].blocks_placed, std::numeric_limits<int>::max());
  EXPECT_EQ((*rows)[1].mode, "");

  // Starts from a parsed answer with no rows and adds 150 good ones, so the reader has to stop at
  // MAX_ANSWER_ROWS.
  Message many = answer_line(R"({"type":"RATINGS","rows":[]})");
  for (int i = 0; i < 150; ++i) {
    many["rows"].push_back({{"username", "P" + std::to_string(i)}, {"rating", 1500.0 + i}, {"deviation", 80.0}});
  }
  many["rows"].push_back({{"username", "Ohne"}, {"rating", 1500.0}});  // no deviation: skipped
  const auto ratings = read_ratings_answer(many);
  ASSERT_TRUE(ratings);
  EXPECT_EQ(ratings->size(), MAX_ANSWER_ROWS);
  // P0 still in front shows that the surplus is cut from the end and the server's order is kept.
  EXPECT_EQ(ratings->front().username, "P0");

  // Skipping applies to single rows only: with rows missing or not an array, or with another type,
  // there is no list at all. The RATINGS line is well formed and fails by its type alone.
  for (const char* broken : {R"({"type":"LEADERBOARD"})", R"({"type":"LEADERBOARD","rows":{"a":1}})",
                             R"({"type":"RATINGS","rows":[]})", R"({"type":"ERROR","msg":"nein"})"}) {
    EXPECT_FALSE(read_leaderboard_answer(answer_line(broken))) << broken;
  }
  // The same the other way round: an empty but valid leaderboard is not taken for ratings.
  EXPECT_FALSE(read_ratings_answer(answer_line(R"({"type":"LEADERBOARD","rows":[]})")));
}

TEST(GameServerAnswers, DoneAndTheRequestsTheGameSends) {
  // The name loses its surrounding spaces and the control character, while the umlaut in the
  // message must come through intact.
  const auto done = read_done(answer_line(R"({"type":"DONE","message":"Benutzername geändert!","username":" Carla\u0007 "})"));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->message, "Benutzername geändert!");
  EXPECT_EQ(done->username, "Carla");
  // The type alone makes a DONE: a message that is a number reads as empty text instead of
  // refusing the answer.
  const auto bare = read_done(answer_line(R"({"type":"DONE","message":42})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->message, "");
  EXPECT_FALSE(read_done(answer_line(R"({"type":"SIGNED_IN","message":"x"})")));

  // The lines the server reads, member for member.
  EXPECT_EQ(make_submit_score(TOKEN, {"Solo", 950, 12.0, 20, 64.5}),
            answer_line(R"({"type":"SUBMIT_SCORE","version":1,"token":")" + TOKEN +
                   R"(","mode":"Solo","score":950,"height_blocks":12.0,"blocks_placed":20,"seconds":64.5})"));
  // Both sides are compared as parsed messages, so spacing in the expected text does not matter,
  // but a missing, extra or renamed member fails.
  EXPECT_EQ(make_change_name(TOKEN, "Neu"),
            answer_line(R"({"type":"CHANGE_NAME","version":1,"token":")" + TOKEN + R"(","username":"Neu"})"));
  EXPECT_EQ(make_change_password(TOKEN, "pw"),
            answer_line(R"({"type":"CHANGE_PASSWORD","version":1,"token":")" + TOKEN + R"(","password":"pw"})"));
  EXPECT_EQ(make_account_query(TOKEN), answer_line(R"({"type":"ACCOUNT","version":1,"token":")" + TOKEN + R"("})"));
  // The two list queries carry a row limit and no token, unlike the account query above, so they
  // can be built without a sign-in.
  EXPECT_EQ(make_leaderboard_query(10), answer_line(R"({"type":"LEADERBOARD","version":1,"limit":10})"));
  EXPECT_EQ(make_ratings_query(10), answer_line(R"({"type":"RATINGS","version":1,"limit":10})"));
}

}  // namespace
}  // namespace wt
