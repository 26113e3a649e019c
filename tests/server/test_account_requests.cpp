// A signed-in game's requests outside rooms without a network: the first lines
// as the server reads them, the answers as the game reads them (from the
// server's own writers and from a hostile server), and which solo results the
// server takes as possible.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "net/game_server_protocol.h"
#include "server/account_answers.h"
#include "server/solo_plausibility.h"

namespace wt {
namespace {

// Well-formed but made up: reading a line checks only the token's form, since no account store
// takes part here.
const std::string TOKEN(TOKEN_HEX_DIGITS, 'c');

// A round trip: what each make_ function writes, read_server_request must give back with the same
// kind and values, so a member renamed on one side only fails here.
TEST(AccountRequests, EachFirstLineReadsBackAndATokenIsRequiredWhereItStandsForAnAccount) {
  using Kind = ServerRequest::Kind;
  // In order: mode, score, height in blocks, pieces placed, seconds.
  const SoloSubmission run{"Solo", 400, 2.5, 10, 60.0};
  struct Case {
    const char* what;
    Message line;
    Kind kind;
  };
  const Case cases[] = {
      {"account", make_account_query(TOKEN), Kind::Account},
      {"new name", make_change_name(TOKEN, "Anna"), Kind::ChangeName},
      {"new password", make_change_password(TOKEN, "geheim1"), Kind::ChangePassword},
      {"solo result", make_submit_score(TOKEN, run), Kind::SubmitScore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = read_server_request(c.line);
    ASSERT_TRUE(read.request) << read.error;
    EXPECT_EQ(read.request->kind, c.kind);
    EXPECT_EQ(read.request->token, TOKEN);
    // Without a token, or with anything but one, nothing else is looked at.
    for (const Message& token : {Message(), Message("' OR 1=1 --"), Message(std::string(63, 'c')), Message(7)}) {
      // A fresh copy for each token, so the line is otherwise valid and the token alone can cause
      // the refusal.
      Message hostile = c.line;
      // The null entry stands for a line with no token member at all, not for one that sends null.
      if (token.is_null()) hostile.erase("token");
      else hostile["token"] = token;
      EXPECT_EQ(read_server_request(hostile).error, server_text::SIGN_IN_EXPIRED) << hostile.dump();
    }
  }
  const auto name = read_server_request(make_change_name(TOKEN, "Anna"));
  EXPECT_EQ(name.request->username, "Anna");
  EXPECT_EQ(read_server_request(make_change_password(TOKEN, "geheim1")).request->password, "geheim1");
  EXPECT_EQ(read_server_request(make_submit_score(TOKEN, run)).request->run, run);
  Message no_seconds = make_submit_score(TOKEN, run);
  // A missing number refuses the whole request; it is not read as 0, which would pass on a run
  // nobody played.
  no_seconds.erase("seconds");
  EXPECT_EQ(read_server_request(no_seconds).error, server_text::UNKNOWN_REQUEST);
  Message infinite = make_submit_score(TOKEN, run);
  // Wrong in two ways: a string where a number belongs, and a value beyond the range of a double,
  // which must not come through as infinity.
  infinite["height_blocks"] = "1e999";
  EXPECT_EQ(read_server_request(infinite).error, server_text::UNKNOWN_REQUEST);

  // The leaderboard needs no token; its length is kept within 1 to 100.
  for (const auto& [asked, kept] : {std::pair{10, 10}, {0, 1}, {-5, 1}, {1000, MAX_LEADERBOARD_ROWS}}) {
    const auto read = read_server_request(make_leaderboard_query(asked));
    ASSERT_TRUE(read.request) << asked;
    EXPECT_EQ(read.request->kind, Kind::Leaderboard);
    EXPECT_EQ(read.request->limit, kept) << asked;
  }
}

// The first part feeds the readers what the server's writers make; the later part bends such
// answers. A reader refuses an answer whose name or token is unusable, but mends or drops single
// bad numbers and keeps the rest.
TEST(AccountRequests, TheGameReadsTheServersAnswersAndDistrustsAHostileOne) {
  // The second member is the password field. Its text is a marker, searched for below in the whole
  // written answer, so a leak under any member name would be found.
  const AccountRecord anna{"Anna", "never sent", 7.5, 1234, 12, 3};
  // The lifetime goes out in seconds, 12 hours as 43200; the last pair is the best score and the
  // height reached with it.
  const auto signed_in = read_account_answer(make_signed_in(TOKEN, std::chrono::hours(12), anna, {900, 6.25}));
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->token, TOKEN);
  EXPECT_EQ(signed_in->expires_in, 12 * 3600);
  EXPECT_EQ(signed_in->username, "Anna");
  EXPECT_EQ(signed_in->best_height, 7.5);
  EXPECT_EQ((std::array{signed_in->total_score, signed_in->games_played, signed_in->wins, signed_in->best_score}),
            (std::array{1234, 12, 3, 900}));
  EXPECT_EQ(signed_in->best_score_height, 6.25);
  EXPECT_FALSE(signed_in->rating);
  EXPECT_TRUE(signed_in->provisional);
  const auto account = read_account_answer(make_account_answer(anna, {}));
  ASSERT_TRUE(account);
  // An account answer carries no token, and the reader takes that as empty text. A token that is
  // present but malformed is refused, as bad_token shows below.
  EXPECT_EQ(account->token, "");
  EXPECT_EQ(account->total_score, 1234);
  EXPECT_EQ(make_account_answer(anna, {}).dump().find("never sent"), std::string::npos);

  const auto done = read_done(make_done("Benutzername erfolgreich zu 'Carla' geändert!", "Carla"));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->username, "Carla");
  EXPECT_EQ(read_done(make_done(""))->message, "");

  const std::vector<HighscoreEntry> entries{{"Anna", "Solo", 7.5, 40, 2200, "2027-01-04 18:00"},
                                            {"Bert", "Solo", 3.0, 12, 500, "2027-01-03 09:30"}};
  const auto rows = read_leaderboard_answer(make_leaderboard_answer(entries));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].player_name, "Anna");
  EXPECT_EQ((*rows)[1].created_at, "2027-01-03 09:30");
  EXPECT_EQ((*rows)[1].blocks_placed, 12);

  // A hostile server: broken rows skipped, numbers kept sane, names cut, at most 100 rows.
  Message hostile = make_leaderboard_answer({});
  // This row is mended, not skipped: the name is cut to 64 characters, which also removes the
  // control character at its end, height -3 becomes 0 and 1e300 pieces become the largest int.
  hostile["rows"].push_back({{"player_name", std::string(500, 'x') + "\x01"}, {"height_blocks", -3},
                             {"blocks_placed", 1e300}, {"score", 5}});
  // Not mended: this row lacks its height and piece count, and the next is not even an object.
  hostile["rows"].push_back({{"player_name", "Ohne Höhe"}, {"score", 5}});
  hostile["rows"].push_back(42);
  // With the mended row this makes 151 readable rows, more than the limit, so the cut at the limit
  // is really reached.
  for (int i = 0; i < 150; ++i) {
    hostile["rows"].push_back({{"player_name", "x"}, {"height_blocks", 1}, {"blocks_placed", 1}, {"score", 1}});
  }
  const auto read = read_leaderboard_answer(hostile);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), std::size_t(MAX_LEADERBOARD_ROWS));
  EXPECT_EQ(read->front().player_name, std::string(64, 'x'));
  EXPECT_EQ(read->front().height_blocks, 0.0);
  EXPECT_EQ(read->front().blocks_placed, std::numeric_limits<int>::max());

  Message no_name = make_account_answer(anna, {});
  no_name.erase("username");
  Message bad_token = make_signed_in("' OR 1=1 --", std::chrono::seconds(1), anna, {});
  Message negative = make_account_answer(anna, {});
  negative["wins"] = -4;
  // The rating is optional, so an unreadable one is left out, while the negative wins become 0;
  // the answer itself still counts.
  negative["rating"] = "1e999";
  EXPECT_FALSE(read_account_answer(no_name));
  EXPECT_FALSE(read_account_answer(bad_token));
  EXPECT_FALSE(read_account_answer(make_error("nein")));
  EXPECT_EQ(read_account_answer(negative)->wins, 0);
  EXPECT_FALSE(read_account_answer(negative)->rating);
  // An answer of another type gives no value, which callers can tell apart from a leaderboard
  // without rows.
  EXPECT_FALSE(read_leaderboard_answer(make_done("")));
}

TEST(SoloPlausibility, OnlyWhatAGameByTheRulesCanReachIsTaken) {
  // 20 pieces, half of them dropped by hand, 8 blocks banked, two minutes.
  const SoloSubmission honest{"Solo", 10 * 35 + 10 * 30 + 960, 8.0, 20, 120.0};
  EXPECT_EQ(implausible_run(honest), "");
  // Each case starts from the honest run and changes only what it names, so a refusal comes from
  // that change.
  const auto with = [&](auto change) {
    SoloSubmission run = honest;
    change(run);
    return run;
  };
  struct Case {
    const char* what;
    SoloSubmission run;
    bool possible;
  };
  const Case cases[] = {
      {"a battle mode", with([](auto& r) { r.mode = "RACE"; }), false},
      {"no time at all", with([](auto& r) { r.seconds = 0; }), false},
      {"negative time", with([](auto& r) { r.seconds = -5; }), false},
      {"longer than any sign-in lasts", with([](auto& r) { r.seconds = 1e300; }), false},
      {"not a number", with([](auto& r) { r.height_blocks = std::nan(""); }), false},
      {"fewer pieces than lives", with([](auto& r) { r.blocks_placed = 2; r.score = 60; r.height_blocks = 0; }), false},
      {"drops faster than the cooldown", with([](auto& r) { r.seconds = 3.7; }), false},
      {"as fast as the cooldown", with([](auto& r) { r.seconds = 19 * 0.2; }), true},
      {"a height without a whole hold", with([](auto& r) { r.blocks_placed = 3; r.seconds = 2.9;
                                                            // The 210 points fit three drops and one block, and
                                                            // 2.9 s is ample for two gaps, so only the time
                                                            // needed to hold the height rules this run out.
                                                            r.height_blocks = 1; r.score = 90 + 120; }), false},
      {"higher than its pieces stand", with([](auto& r) { r.height_blocks = 83; r.score = 700 + 9960; }), false},
      {"every piece an I on its diagonal", with([](auto& r) { r.height_blocks = 82; r.score = 700 + 9840; }), true},
      {"less than its drops give", with([](auto& r) { r.score = 599; }), false},
      {"more than drops and height give", with([](auto& r) { r.score = 700 + 961; }), false},
      {"every drop by hand", with([](auto& r) { r.score = 700 + 960; }), true},
      {"nothing banked", with([](auto& r) { r.height_blocks = 0; r.score = 600; }), true},
  };
  for (const Case& c : cases) {
    // implausible_run returns the reason for a refusal, or empty text when the run is possible; a
    // failure prints that reason.
    EXPECT_EQ(implausible_run(c.run).empty(), c.possible) << c.what << ": " << implausible_run(c.run);
  }
  // The fingerprint depends on the values alone: an equal copy gives the same one, and 0.01 s more
  // play gives another.
  EXPECT_EQ(run_fingerprint(honest), run_fingerprint(with([](auto&) {})));
  EXPECT_NE(run_fingerprint(honest), run_fingerprint(with([](auto& r) { r.seconds += 0.01; })));
}

}  // namespace
}  // namespace wt
