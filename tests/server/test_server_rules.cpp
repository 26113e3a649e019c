// The game server's rules without a network: its command line, the limits per
// address and per account over time, and what a game's first line asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

#include "net/game_server_protocol.h"
#include "server/address_limits.h"
#include "server/battle_referee.h"
#include "server/match_window.h"
#include "server/server_options.h"
#include "server/sign_in_limits.h"

namespace wt {
namespace {

// Pins the version at 2.0.0 so that the --version text below can be compared exactly. The result
// is either options or an exit, and std::get on the wrong one throws, so the tests ask
// holds_alternative first where a wrong answer should name itself.
std::variant<ServerOptions, ServerCommandLineExit> parse(std::vector<std::string_view> args) {
  return parse_server_options(args, "2.0.0");
}

TEST(ServerOptions, ValuesAreReadAndAnythingElseEndsWithOneLineAndStatusTwo) {
  // Both spellings are used, "--port=0" in one word and "--bind" followed by its value. Zero is a
  // valid value for the port and for both limits.
  const auto options = parse({"--bind", "127.0.0.1", "--port=0", "--public-address", "play.example.org:6000",
                              "--threads", "4", "--max-per-address", "0", "--rooms-per-minute", "0",
                              "--choose-timeout", "3"});
  ASSERT_TRUE(std::holds_alternative<ServerOptions>(options));
  const auto& o = std::get<ServerOptions>(options);
  EXPECT_EQ(o.bind, "127.0.0.1");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.public_address, "play.example.org:6000");
  EXPECT_EQ(o.threads, 4);
  EXPECT_EQ(o.max_per_address, 0);
  EXPECT_EQ(o.rooms_per_address_per_minute, 0);
  EXPECT_EQ(o.choose_timeout, std::chrono::seconds(3));
  EXPECT_EQ(std::get<ServerOptions>(parse({})).port, 5555);

  // Each list breaks one rule: 65536 is one above the highest port, "55x" has text after its
  // number, the lone "--port" lacks its value. A choose timeout of 0 is refused, although 0 is
  // accepted for the limits above. No list may be empty, since args.front() names the failing one.
  for (const auto& args : std::vector<std::vector<std::string_view>>{
           {"--port", "65536"}, {"--port", "-1"}, {"--port", "55x"}, {"--port"}, {"--bind", ""},
           {"--frobnicate"}, {"extra"}, {"--threads", "100000"}, {"--choose-timeout", "0"}}) {
    const auto result = parse(args);
    ASSERT_TRUE(std::holds_alternative<ServerCommandLineExit>(result)) << args.front();
    const auto& exit = std::get<ServerCommandLineExit>(result);
    EXPECT_EQ(exit.exit_code, 2);
    EXPECT_TRUE(exit.to_stderr);
    EXPECT_EQ(std::count(exit.text.begin(), exit.text.end(), '\n'), 1) << exit.text;
  }
  // Asking for the version or the help also ends the start, so both come back as an exit, but with
  // status 0 instead of 2.
  const auto version = std::get<ServerCommandLineExit>(parse({"--version"}));
  EXPECT_EQ(version.text, "wimzel-towers-server 2.0.0\n");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(std::get<ServerCommandLineExit>(parse({"--help"})).exit_code, 0);
}

TEST(AddressLimits, WrongCodesAreFreeThenSlowedThenRefusedUntilTheWindowPasses) {
  AddressLimits limits(16, 20);
  // The limits take the time as an argument, so the test steps through whole windows without
  // sleeping.
  const auto t0 = AddressLimits::Clock::time_point{} + std::chrono::hours(1);
  const std::string guesser = "203.0.113.7";
  // Every wrong code falls on the same moment, so none ages out during the loop. The refusal must
  // begin only once REFUSE_AFTER codes have been counted, hence the check before each one.
  for (int i = 1; i <= AddressLimits::REFUSE_AFTER; ++i) {
    EXPECT_FALSE(limits.guessing_refused(guesser, t0));
    const auto delay = limits.wrong_code(guesser, t0);
    // The first FREE_GUESSES cost nothing, then each further one adds a second up to five: the
    // first after the free ones waits 1 s, the fifth 5 s, and the sixth still 5 s.
    const int expected_seconds = std::min(std::max(0, i - AddressLimits::FREE_GUESSES), 5);
    EXPECT_EQ(delay, std::chrono::seconds(expected_seconds)) << i;
  }
  EXPECT_TRUE(limits.guessing_refused(guesser, t0));
  EXPECT_FALSE(limits.guessing_refused("203.0.113.8", t0));  // others are not touched
  // The end of the window is exact: one second before it the address is still refused, at
  // GUESS_WINDOW itself it is free again.
  EXPECT_TRUE(limits.guessing_refused(guesser, t0 + AddressLimits::GUESS_WINDOW - std::chrono::seconds(1)));
  EXPECT_FALSE(limits.guessing_refused(guesser, t0 + AddressLimits::GUESS_WINDOW));
}

TEST(AddressLimits, ConnectionsAndNewRoomsPerAddress) {
  AddressLimits limits(2, 3);
  EXPECT_TRUE(limits.open_connection("a"));
  EXPECT_TRUE(limits.open_connection("a"));
  EXPECT_FALSE(limits.open_connection("a"));
  EXPECT_TRUE(limits.open_connection("b"));
  // Closing one gives its place back. The refused third attempt must not have been counted, or "a"
  // would still stand at two here and the next connection would fail.
  limits.close_connection("a");
  EXPECT_TRUE(limits.open_connection("a"));

  const auto t0 = AddressLimits::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limits.may_create_room("a", t0));
  // The three rooms made at t0 fill the minute: at 59 s they still count, at 60 s they have aged
  // out.
  EXPECT_FALSE(limits.may_create_room("a", t0 + std::chrono::seconds(59)));
  EXPECT_TRUE(limits.may_create_room("a", t0 + std::chrono::seconds(60)));

  // Zero means no limit, not that nothing is allowed.
  AddressLimits unlimited(0, 0);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(unlimited.open_connection("a"));
}

TEST(SignInLimits, GuessingOneAccountOrFromOneAddressWaitsAsLongAsItSays) {
  using std::chrono::seconds;
  SignInLimits limits;
  const auto t0 = SignInLimits::Clock::time_point{} + std::chrono::hours(1);
  // Wrong passwords for Anna from many addresses: the sixth waits for the first
  // to age out, under any spelling of her name; others sign in meanwhile.
  for (int i = 0; i < SignInLimits::ACCOUNT_FAILURES; ++i) {
    // Each failure comes from its own address, so only the limit per account can fill up. admit
    // asks before the password is checked and failed records the result, one second apart, so that
    // the failures also age out one by one.
    ASSERT_EQ(limits.admit("Anna", "10.0.0." + std::to_string(i), t0 + seconds(i)), seconds(0));
    limits.failed("Anna", t0 + seconds(i));
  }
  // The oldest failure was at t0, so 60 s later the wait is the account window less those 60 s.
  // Spaces around the name and capitals make no new account. Ben, from the same address, is
  // admitted at the same moment.
  EXPECT_EQ(limits.admit(" ANNA ", "10.0.1.1", t0 + seconds(60)), SignInLimits::ACCOUNT_WINDOW - seconds(60));
  EXPECT_EQ(limits.admit("Ben", "10.0.1.1", t0 + seconds(60)), seconds(0));
  EXPECT_EQ(limits.admit("anna", "10.0.1.2", t0 + SignInLimits::ACCOUNT_WINDOW), seconds(0));
  limits.succeeded("Anna");
  EXPECT_EQ(limits.admit("Anna", "10.0.1.3", t0 + SignInLimits::ACCOUNT_WINDOW), seconds(0));

  // One address, any names: the eleventh attempt within the minute waits.
  const auto t1 = t0 + std::chrono::hours(1);
  // A new name each time keeps the account limit out of it. failed is never called here, so admit
  // itself must count the attempt against the address.
  for (int i = 0; i < SignInLimits::ADDRESS_ATTEMPTS; ++i) {
    ASSERT_EQ(limits.admit("name" + std::to_string(i), "192.0.2.9", t1), seconds(0));
  }
  // All the attempts were made at t1 and age out after a minute; asked 20 s later, 60 - 20 leaves
  // 40 s to wait.
  EXPECT_EQ(limits.admit("other", "192.0.2.9", t1 + seconds(20)), seconds(40));
  EXPECT_EQ(limits.admit("other", "192.0.2.10", t1 + seconds(20)), seconds(0));
  EXPECT_EQ(limits.admit("other", "192.0.2.9", t1 + SignInLimits::ADDRESS_WINDOW), seconds(0));

  struct Text {
    long long seconds;
    const char* text;
  };
  // The text never promises a wait of zero: 0 is told as one second. Up to 90 the wait is told in
  // seconds, from 91 in minutes rounded up, so 91 s become 2 minutes and 840 s exactly 14.
  for (const Text& t : {Text{0, "1 Sekunde"}, Text{1, "1 Sekunde"}, Text{40, "40 Sekunden"}, Text{90, "90 Sekunden"},
                        Text{91, "2 Minuten"}, Text{840, "14 Minuten"}}) {
    EXPECT_EQ(sign_in_wait_text(seconds(t.seconds)), "Zu viele Anmeldeversuche. Bitte warte " + std::string(t.text) + ".");
  }
}

TEST(GameServerRequests, TheFirstLineIsCheckedAndCleaned) {
  Message create = make_create_room({});
  // Bad settings do not cost the player the room: the long name is cut to MAX_ROOM_NAME, and the
  // impossible height falls back to the default.
  create["server_name"] = std::string(100, 'x') + "\x01";
  create["target_height"] = 1e9;
  create["mode"] = "SURVIVAL";
  const auto read = read_server_request(create);
  ASSERT_TRUE(read.request);
  EXPECT_EQ(read.request->settings.server_name, std::string(MAX_ROOM_NAME, 'x'));
  EXPECT_EQ(read.request->settings.target_height, DEFAULT_TARGET_HEIGHT);
  EXPECT_EQ(read.request->settings.mode, "SURVIVAL");

  EXPECT_TRUE(is_room_code("123456"));
  // A code is six ASCII digits and does not start with 0. The last one has six digits too, but
  // Arabic-Indic ones, each more than one byte in UTF-8.
  for (const char* code : {"012345", "12345", "1234567", "12 456", "", "١٢٣٤٥٦"}) EXPECT_FALSE(is_room_code(code)) << code;

  const auto redirect = read_redirect(make_redirect("10.0.0.2", 5556, "654321"));
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->port, 5556);
  // 70000 is above the highest port, 65535, so the whole redirect is refused instead of the number
  // being cut to fit.
  Message bad = make_redirect("10.0.0.2", 70000, "654321");
  EXPECT_FALSE(read_redirect(bad));
}

// RATINGS both ways: the request's limit held within range, and the answer
// read as untrusted (broken rows skipped, numbers clamped, names cut).
TEST(GameServerRequests, RatingsQueryAndAnswer) {
  // Pairs of the limit sent and the limit read: 5 stays, 0 is raised to 1, 1e9 is lowered to 100,
  // and a text counts as 100. None of them makes the request fail.
  for (const auto& [limit, read] : std::vector<std::pair<Message, int>>{{5, 5}, {0, 1}, {1e9, 100}, {"x", 100}}) {
    Message query = make_ratings_query(10);
    query["limit"] = limit;
    const auto request = read_server_request(query);
    ASSERT_TRUE(request.request) << limit;
    EXPECT_EQ(request.request->kind, ServerRequest::Kind::Ratings);
    EXPECT_EQ(request.request->limit, read) << limit;
  }
  Message answer = make_ratings_answer({{"Anna", 1620.5, 80.25, 12, false}, {"Bert", 1400, 300, 2, true}});
  // A reference into the answer, so every row pushed below becomes part of the message that is
  // read.
  Message& rows = answer["rows"];
  // This row is repaired, not skipped: the name is cut, 1e300 is lowered to 10000 and the
  // deviation of -5 is raised to 0.
  rows.push_back({{"username", std::string(200, 'y') + "\x07"}, {"rating", 1e300}, {"deviation", -5}, {"games", 3}});
  rows.push_back({{"username", "Kaputt"}, {"rating", "1500"}, {"deviation", 50}, {"games", 1}});  // a text
  rows.push_back({{"rating", 1500}, {"deviation", 50}, {"games", 1}});                          // no name
  rows.push_back({{"username", "   "}, {"rating", 1500}, {"deviation", 50}, {"games", 1}});
  rows.push_back(42);
  const auto read = read_ratings_answer(answer);
  ASSERT_TRUE(read);
  // Seven rows went in. The two good ones and the repaired one are left, in their order; the other
  // four are skipped without spoiling the answer.
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].username, "Anna");
  EXPECT_EQ((*read)[0].rating, 1620.5);
  EXPECT_EQ((*read)[0].games, 12);
  EXPECT_FALSE((*read)[0].provisional);
  EXPECT_TRUE((*read)[1].provisional);
  EXPECT_EQ((*read)[2].username, std::string(MAX_RATED_NAME, 'y'));
  EXPECT_EQ((*read)[2].rating, 10000.0);
  EXPECT_EQ((*read)[2].deviation, 0.0);
  EXPECT_TRUE((*read)[2].provisional);  // unsaid: provisional
  // With 150 more copies of Anna's row 153 are readable, more than the cap lets through.
  for (int i = 0; i < 150; ++i) rows.push_back(rows[0]);
  EXPECT_EQ(read_ratings_answer(answer)->size(), static_cast<std::size_t>(MAX_RATING_ROWS));
  // Another type of message, or RATINGS without rows, gives no answer at all, which a caller can
  // tell from an empty list.
  EXPECT_FALSE(read_ratings_answer(make_queued("RACE")));
  EXPECT_FALSE(read_ratings_answer(typed_message(msg::RATINGS)));
}

// Quick match pairs close ratings first and widens with the wait; guests and
// provisional players count as 1500 with a wide window.
TEST(MatchWindow, CloseRatingsFirstAndWiderTheLongerOneWaits) {
  using namespace std::chrono_literals;
  const auto established = [](double rating, std::chrono::seconds waited = 0s) {
    return MatchSeeker{rating, false, waited};
  };
  const MatchSeeker guest{START_RATING, true, 0s};
  EXPECT_EQ(match_window(established(1500)), MATCH_WINDOW);
  EXPECT_EQ(match_window(guest), PROVISIONAL_MATCH_WINDOW);
  // Ten seconds of waiting widen the window by 100 points. After ANYONE_AFTER it is infinite, so
  // that no rating keeps a player waiting forever.
  EXPECT_EQ(match_window(established(1500, 10s)), MATCH_WINDOW + 100.0);
  EXPECT_TRUE(std::isinf(match_window(established(1500, ANYONE_AFTER))));

  struct Case {
    const char* what;
    MatchSeeker arriving;
    // The longest waiting comes first: in the tie below both have waited 0 s, so only their place
    // in the list decides.
    std::vector<MatchSeeker> waiting;
    // An index into waiting, or nothing when nobody is close enough yet.
    std::optional<std::size_t> partner;
  };
  const Case cases[] = {
      {"the closest, not the first", established(1500), {established(1620), established(1530)}, 1},
      {"too far apart at once", established(1500), {established(1700)}, std::nullopt},
      {"the waiting one's window has grown", established(1500), {established(1700, 6s)}, 0},
      {"a tie goes to who waited longest", established(1500), {established(1600), established(1400)}, 0},
      {"a guest meets another at once", guest, {guest}, 0},
      {"a guest and a strong player: not at once", guest, {established(2000, 10s)}, std::nullopt},
      {"anyone after the longest wait", guest, {established(2600, ANYONE_AFTER)}, 0},
      {"a provisional strong rating counts as 1500", established(1500), {MatchSeeker{2400, true, 0s}}, 0},
      {"nobody waiting", established(1500), {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_partner(c.arriving, c.waiting), c.partner) << c.what;

  // The sweep pairs those whose windows have met: the longest waiting with its closest.
  const std::vector<MatchSeeker> queue{established(1500, 20s), established(2000, 5s), established(1800, 1s)};
  EXPECT_EQ(pick_waiting_pair(queue), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_FALSE(pick_waiting_pair(std::vector<MatchSeeker>{established(1500), established(1900)}));
}

// One verdict per battle, whatever the two games say and in whichever order.
TEST(BattleReferee, TheFirstClaimOrALeaverDecidesOnceAndLaterDisagreementsAreSeen) {
  constexpr PlayerKey A = 1, B = 2, STRANGER = 9;
  struct Event {
    PlayerKey who;
    enum { Win, Loss, Leave } what;
  };
  struct Case {
    std::vector<Event> events;
    PlayerKey winner;
    bool by_leaving;
    // How many claims are reported as disagreeing, not how many contradict the verdict: in the
    // fifth case three do, but only the first is reported.
    int disagreements;
  };
  const Case cases[] = {
      {{{A, Event::Win}}, A, false, 0},
      {{{A, Event::Loss}}, B, false, 0},
      {{{B, Event::Win}, {A, Event::Loss}}, B, false, 0},
      {{{A, Event::Win}, {B, Event::Win}}, A, false, 1},    // both held the target: the first
      {{{A, Event::Win}, {B, Event::Win}, {B, Event::Win}, {A, Event::Loss}}, A, false, 1},  // told once
      {{{B, Event::Loss}, {A, Event::Loss}}, A, false, 1},  // both lost the last life: the first loses
      {{{A, Event::Leave}}, B, true, 0},
      {{{A, Event::Win}, {B, Event::Leave}, {A, Event::Leave}}, A, false, 0},
      {{{STRANGER, Event::Win}, {STRANGER, Event::Leave}, {B, Event::Leave}}, A, true, 0},
  };
  for (const Case& c : cases) {
    BattleReferee referee;
    EXPECT_FALSE(referee.left(A));  // no battle yet
    referee.begin(A, B);
    std::vector<BattleVerdict> verdicts;
    int disagreements = 0;
    for (const Event& e : c.events) {
      if (e.what == Event::Leave) {
        // Leaving gives a verdict only while the battle is undecided. After a verdict, or from a
        // stranger, it gives nothing and is no disagreement.
        if (auto v = referee.left(e.who)) verdicts.push_back(*v);
        continue;
      }
      const ClaimOutcome outcome = referee.claim(e.who, e.what == Event::Win);
      if (outcome.verdict) verdicts.push_back(*outcome.verdict);
      disagreements += outcome.disagrees ? 1 : 0;
    }
    // Exactly one verdict over all events: none would leave the battle open, two would count it
    // twice. &c - cases is the index of the case.
    ASSERT_EQ(verdicts.size(), 1u) << "case " << &c - cases;
    EXPECT_EQ(verdicts[0].winner, c.winner) << "case " << &c - cases;
    EXPECT_EQ(verdicts[0].loser, c.winner == A ? B : A);
    EXPECT_EQ(verdicts[0].by_leaving, c.by_leaving) << "case " << &c - cases;
    EXPECT_EQ(disagreements, c.disagreements) << "case " << &c - cases;
  }
  // The next battle in the same room starts undecided; an abandoned one counts for nobody.
  BattleReferee referee;
  referee.begin(A, B);
  referee.claim(A, true);
  // Beginning again, here with the seats swapped, must drop the old verdict; otherwise the claim
  // below would bring none and there would be nothing to dereference.
  referee.begin(B, A);
  EXPECT_EQ(referee.claim(A, true).verdict->winner, A);
  referee.begin(A, B);
  referee.abandon();
  EXPECT_FALSE(referee.left(A));
}

}  // namespace
}  // namespace wt
