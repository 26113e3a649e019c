/*
 * Runs the rules for one side of a battle frame by frame, with a scripted tower in place of a real
 * one and plain values in place of a connection. A Side feeds in the opponent's state and
 * messages, lets the test act as the player, and collects the sounds, messages and records that
 * come out. Time is counted in frames of 1/60 s, so many tests depend on exact frame counts: 600
 * frames are ten seconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/battle_rules.h"
#include "support/scripted_tower.h"
#include "support/test_helpers.h"

using namespace wt;

namespace {

using test::count;

BattleSettings settings(BattleMode mode = BattleMode::Race, double target = 10.0) {
  BattleSettings s;
  s.player_name = "Anna";
  s.opponent_name = "Bert";
  s.piece_sequence = "IOTLJSZ";
  s.mode = mode;
  s.target_height = target;
  return s;
}

// One side of a battle on a scripted tower; every frame's output is kept.
struct Side {
  explicit Side(BattleSettings s) : rules(std::move(s), test::cycling_pieces("SZ")) {}

  template <typename Input>
  BattleFrame frame(Input input, std::vector<BattleMessage> messages = {}) {
    // The tower, the opponent's state and the messages go in first, so a battle can be decided
    // before the input of the same frame runs. opponent is passed again in each frame until a test
    // changes it.
    rules.begin_frame(tower, {}, opponent, messages);
    input();
    BattleFrame f = rules.end_frame(tower);
    sounds.insert(sounds.end(), f.events.sounds.begin(), f.events.sounds.end());
    if (f.round_over) sent_round_over.push_back(*f.round_over);
    if (f.record) records.push_back(*f.record);
    return f;
  }
  BattleFrame frame(std::vector<BattleMessage> messages = {}) {
    return frame([] {}, std::move(messages));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void drop() {
    frame([this] { rules.request_drop(tower); });
  }

  test::ScriptedTower tower;
  BattleRules rules;
  std::optional<StateUpdate> opponent;
  std::vector<std::string_view> sounds;
  std::vector<RoundOver> sent_round_over;
  std::vector<MatchRecord> records;
};

// ---- Race ------------------------------------------------------------------------

struct RaceCase {
  const char* name;
  double height;
  bool wins;
};

// GoogleTest finds PrintTo by argument lookup and then names the case in a failure instead of
// printing the struct's raw bytes.
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class RaceTolerance : public ::testing::TestWithParam<RaceCase> {};

TEST_P(RaceTolerance, TargetCountsFromFiveHundredthsBelow) {
  Side side(settings(BattleMode::Race, 10.0));
  side.tower.height = GetParam().height;
  // 200 frames are about 3.3 s, more than the hold needs, so a height that counts must have won by
  // now.
  side.frames(200);
  EXPECT_EQ(side.rules.done, GetParam().wins);
  EXPECT_EQ(side.rules.won, GetParam().wins);
  if (GetParam().wins) {
    EXPECT_EQ(side.sent_round_over, (std::vector<RoundOver>{{"Anna", std::nullopt}}));
  } else {
    EXPECT_TRUE(side.sent_round_over.empty());
    EXPECT_EQ(side.rules.race_hold_timer, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, RaceTolerance,
                         ::testing::Values(RaceCase{"ExactlyTolerance", 9.95, true}, RaceCase{"Above", 12.0, true},
                                           RaceCase{"JustBelow", 9.94, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BattleRace, AnyDropRestartsTheHold) {
  Side side(settings(BattleMode::Race, 5.0));
  side.tower.height = 5.0;
  side.frames(150);
  // The hold is 150 frames old here. After the restart 150 more are too few and 190 are enough;
  // without it the battle would be won during the second 150.
  side.drop();
  EXPECT_EQ(side.rules.race_hold_timer, 0.0);
  side.frames(150);
  EXPECT_FALSE(side.rules.done);
  side.frames(40);
  EXPECT_TRUE(side.rules.won);

  // An automatic drop restarts it as well.
  Side slow(settings(BattleMode::Race, 5.0));
  // 539 frames below the target, then 61 at it: the 600th frame drops by itself. The hold has run
  // for 60 frames by then, and the drop comes before that frame's counting, so a single step is
  // left on the timer.
  slow.frames(599 - 60);
  slow.tower.height = 5.0;
  slow.frames(61);
  ASSERT_EQ(slow.tower.drops.size(), 1u);
  EXPECT_DOUBLE_EQ(slow.rules.race_hold_timer, FRAME_DT);  // restarted, then this frame counted
}

TEST(BattleRace, LostPiecesCostNothing) {
  Side side(settings(BattleMode::Race));
  // Five losses are more than the three lives, so a race that took lives would end in this loop.
  for (int i = 0; i < 5; ++i) {
    side.tower.fallen = {{700.0, pastel_color('L')}};
    const BattleFrame f = side.frame();
    ASSERT_EQ(f.events.texts.size(), 1u);
    EXPECT_EQ(f.events.texts[0], (FloatingTextEvent{"Block verloren!", 400.0, 720.0, DANGER_COLOR, 20}));
    // Positions are shifted by 240 to the left, to the own tower: the piece lost at x 700 splashes
    // at 460, and the text stands at the centre, 640 - 240 = 400.
    EXPECT_EQ(f.events.droplets, (std::vector<DropletEvent>{{460.0, 740.0, pastel_color('L'), 14}}));
  }
  EXPECT_FALSE(side.rules.done);
  EXPECT_EQ(side.rules.multi_lives, 3);
  EXPECT_EQ(count(side.sounds, SOUND_BOING), 5);
}

// ---- Survival --------------------------------------------------------------------

TEST(BattleSurvival, ThirdLostPieceLosesAndTellsTheOpponent) {
  Side side(settings(BattleMode::Survival));
  side.tower.height = 40.0;  // no race hold runs in survival
  side.tower.fallen = {{640.0, DANGER_COLOR}};
  side.frame();
  // One life went in the frame before, so the first two of these pieces use up the rest. The
  // battle ends there, and the last one makes no sound.
  side.tower.fallen = {{640.0, DANGER_COLOR}, {650.0, DANGER_COLOR}, {660.0, DANGER_COLOR}};
  const BattleFrame f = side.frame();
  EXPECT_TRUE(side.rules.done);
  EXPECT_FALSE(side.rules.won);
  EXPECT_EQ(side.rules.multi_lives, 0);
  EXPECT_EQ(count(side.sounds, SOUND_BOING), 3);  // the fourth piece is not counted
  EXPECT_EQ(f.events.texts.back().text, "-1 LEBEN! (0 übrig)");
  EXPECT_EQ(side.sent_round_over, (std::vector<RoundOver>{{std::nullopt, "Anna"}}));
  EXPECT_EQ(side.rules.race_hold_timer, 0.0);
}

// ---- Height points ---------------------------------------------------------------

struct PointsCase {
  const char* name;
  std::vector<double> heights;  // one per frame
  int score;
  int blings;
};

void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }

class HeightPoints : public ::testing::TestWithParam<PointsCase> {};

// A frame's growth above the highest point so far earns 120 points a block, cut to a whole number.
// 5.1 - 4.9 is slightly under 0.2 in doubles, which gives 23 and not 24. A step of 0.005 is worth
// 0.6, so it earns 0, and the next step is measured from the new height all the same. The bling
// needs the new whole height to be a multiple of five: 9.8 to 11.2 passes ten but lands on 11 and
// stays silent.
TEST_P(HeightPoints, CutPerFrameWithABlingAtEachFifthBlock) {
  Side side(settings(BattleMode::Survival));
  for (double h : GetParam().heights) {
    side.tower.height = h;
    side.frame();
  }
  EXPECT_EQ(side.rules.score, GetParam().score);
  EXPECT_EQ(count(side.sounds, SOUND_BLING), GetParam().blings);
  EXPECT_DOUBLE_EQ(side.rules.max_height, *std::max_element(GetParam().heights.begin(), GetParam().heights.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Growth, HeightPoints,
    ::testing::Values(PointsCase{"OneBlock", {1.0}, 120, 0},
                      PointsCase{"TinyGrowthEarnsNothing", {1.0, 1.005, 1.01, 1.015}, 120, 0},
                      PointsCase{"SinkingEarnsNothing", {2.0, 1.0, 2.0}, 240, 0},
                      PointsCase{"CrossingFive", {4.9, 5.1}, 588 + 23, 1},
                      PointsCase{"JumpPastTen", {9.8, 11.2}, 1176 + 167, 0},
                      PointsCase{"ReachingTenExactly", {9.8, 10.0}, 1176 + 23, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pieces and drops --------------------------------------------------------------

TEST(BattlePieces, SharedSequenceThenRandomPiecesThatStayPut) {
  BattleSettings s = settings();
  s.piece_sequence = "OX";  // 'X' is no piece: a random one takes its place
  // The drawn pieces come as S, Z, S and so on. 'X' uses up the first draw; after that a drop
  // moves the next piece up and draws a new one behind it.
  Side side(s);
  EXPECT_EQ(side.rules.current_piece, 'O');
  EXPECT_EQ(side.rules.next_piece, 'S');
  side.drop();
  EXPECT_EQ(side.rules.current_piece, 'S');
  EXPECT_EQ(side.rules.next_piece, 'Z');  // beyond the sequence: drawn
  side.frames(12);
  side.drop();
  EXPECT_EQ(side.rules.current_piece, 'Z');  // the piece shown as next is the one that comes
  EXPECT_EQ(side.rules.next_piece, 'S');
  EXPECT_EQ(side.rules.piece_idx, 2u);
  ASSERT_EQ(side.tower.drops.size(), 2u);
  EXPECT_EQ(side.tower.drops[0].letter, 'O');
  EXPECT_EQ(side.tower.drops[1].letter, 'S');
}

TEST(BattlePieces, DropTimeZeroMeansTenSeconds) {
  // NaN is a case of its own: it compares false with any number, so a check such as seconds <= 0
  // would let it through.
  for (double seconds : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    BattleSettings s = settings();
    s.drop_seconds = seconds;
    Side side(s);
    EXPECT_EQ(side.rules.control.drop_time, 10.0);
    side.frames(599);
    EXPECT_TRUE(side.tower.drops.empty());
    side.frame();
    EXPECT_EQ(side.tower.drops.size(), 1u);
  }
  BattleSettings s = settings();
  s.drop_seconds = 4.0;
  Side side(s);
  side.frames(241);  // 1/60 s steps of a double reach 0 in the 241st frame
  EXPECT_EQ(side.tower.drops.size(), 1u);
  EXPECT_EQ(side.rules.control.piece_timer, 4.0);
}

TEST(BattlePieces, DropScoresAndBurstsBesideTheOwnTower) {
  Side side(settings());
  side.tower.drop_rise = 1.0;
  side.rules.control.target_x_offset = 30.0;
  const BattleFrame manual = side.frame([&] { side.rules.request_drop(side.tower); });
  EXPECT_EQ(side.rules.score, 35);
  // x is the own centre, 400, plus the aim of 30. y is 726 less 36 per block: after a manual drop
  // the new piece already counts here, though its height points come only in the next frame.
  EXPECT_EQ(manual.events.confetti, (std::vector<ConfettiEvent>{{430.0, 726.0 - 36.0, 14}}));
  EXPECT_TRUE(manual.events.texts.empty());
  side.frame();
  EXPECT_EQ(side.rules.score, 35 + 120);  // the hanging piece raised the tower a block

  // With the frame above this makes 599 since the manual drop, so the next one drops by itself.
  // Its confetti is at y 690, for one block; with the new piece counted it would be 654. The aim
  // of 30 has outlasted the first drop.
  side.frames(598);
  const BattleFrame automatic = side.frame();  // confetti at the top before the drop
  EXPECT_EQ(automatic.events.confetti, (std::vector<ConfettiEvent>{{430.0, 726.0 - 36.0, 14}}));
  EXPECT_EQ(side.rules.pieces_placed, 2);
}

TEST(BattlePieces, SteeringUsesTheBattleStepAndTheOwnTowerCentre) {
  Side side(settings());
  side.rules.nudge(+1);
  EXPECT_EQ(side.rules.control.target_x_offset, 8.0);
  // The pointer is at 310 px in a view scaled by 1.5. The own centre lies at 640 - 360 = 280 px,
  // so the pointer is 30 px to its right, or 20 units before scaling. The aim replaces the 8 from
  // the nudge.
  side.rules.aim(pointer_x_offset(640.0 - 240.0 * 1.5 + 30.0, 1280, 1.5, PLAYER_OFFSET));
  EXPECT_DOUBLE_EQ(side.rules.control.target_x_offset, 20.0);
  side.rules.done = true;
  side.rules.nudge(+1);
  side.rules.rotate(1);
  EXPECT_DOUBLE_EQ(side.rules.control.target_x_offset, 20.0);
  EXPECT_EQ(side.rules.control.target_rot_idx, 0);
}

// ---- Opponent and messages -----------------------------------------------------------

TEST(BattleEnd, OpponentFlagsDecide) {
  Side winner(settings(BattleMode::Survival));
  winner.opponent = StateUpdate{.lost = true};
  winner.frame();
  EXPECT_TRUE(winner.rules.won);
  EXPECT_EQ(winner.sounds, std::vector<std::string_view>{SOUND_BLING});

  Side loser(settings(BattleMode::Race));
  loser.opponent = StateUpdate{.won = true};
  loser.frame();
  EXPECT_TRUE(loser.rules.done);
  EXPECT_FALSE(loser.rules.won);
  EXPECT_EQ(loser.sounds, std::vector<std::string_view>{SOUND_BOING});
  // The opponent's own flag brought the news, so the loser sends no message back.
  EXPECT_TRUE(loser.sent_round_over.empty());
}

struct RoundOverCase {
  const char* name;
  std::string player, opponent;
  RoundOver message;
  bool won;
};

void PrintTo(const RoundOverCase& c, std::ostream* os) { *os << c.name; }

class RoundOverMessage : public ::testing::TestWithParam<RoundOverCase> {};

// The opponent's name is matched before the player's own. That settles the cases where both are
// called Max: a winner Max means the opponent won, a loser Max that it lost. A message that names
// nobody counts as a defeat.
TEST_P(RoundOverMessage, EndsTheBattle) {
  const RoundOverCase& c = GetParam();
  BattleSettings s = settings();
  s.player_name = c.player;
  s.opponent_name = c.opponent;
  Side side(s);
  side.frame({c.message});
  EXPECT_TRUE(side.rules.done);
  EXPECT_EQ(side.rules.won, c.won);
  EXPECT_EQ(side.sounds, std::vector<std::string_view>{c.won ? SOUND_BLING : SOUND_BOING});
  // A later ROUND_OVER changes nothing.
  side.frame({RoundOver{.winner = c.won ? c.opponent : c.player}});
  EXPECT_EQ(side.rules.won, c.won);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RoundOverMessage,
    ::testing::Values(RoundOverCase{"OpponentWon", "Anna", "Bert", {.winner = "Bert"}, false},
                      RoundOverCase{"WinnerNamesMe", "Anna", "Bert", {.winner = "Anna"}, true},
                      RoundOverCase{"OpponentLost", "Anna", "Bert", {.loser = "Bert"}, true},
                      RoundOverCase{"LoserNamesMe", "Anna", "Bert", {.loser = "Anna"}, false},
                      RoundOverCase{"Neither", "Anna", "Bert", {}, false},
                      RoundOverCase{"SameNamesOpponentWon", "Max", "Max", {.winner = "Max"}, false},
                      RoundOverCase{"SameNamesOpponentLost", "Max", "Max", {.loser = "Max"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The opponent leaving and the connection to it ending by itself both win, each
// with its own text, during the game and after its end (the record stays).
TEST(BattleEnd, DepartureOrLostConnectionWinsEvenAfterTheEndButTheRecordStays) {
  const std::pair<BattleMessage, const char*> cases[] = {
      {OpponentDisconnected{}, "Gegner hat das Spiel verlassen!"},
      {ConnectionLost{}, "Verbindung zum Gegner verloren!"},
  };
  for (const auto& [message, text] : cases) {
    SCOPED_TRACE(text);
    Side playing(settings(BattleMode::Race));
    playing.frame();
    const BattleFrame during = playing.frame({message});
    EXPECT_TRUE(playing.rules.done);
    EXPECT_TRUE(playing.rules.won);
    EXPECT_EQ(during.events.texts, (std::vector<FloatingTextEvent>{{text, 640.0, 200.0, DANGER_COLOR, 24}}));
    EXPECT_EQ(during.events.sounds, (std::vector<std::string_view>{SOUND_BLING}));
    ASSERT_EQ(playing.records.size(), 1u);
    EXPECT_EQ(playing.records[0].winner, "Anna");

    Side side(settings(BattleMode::Survival));
    // This side loses first, and its record names Bert. The message then turns won to true, but no
    // second record is written, so the stored result and the one shown differ.
    side.opponent = StateUpdate{.height = 3.25, .won = true};
    side.frame();
    ASSERT_FALSE(side.rules.won);
    ASSERT_EQ(side.records.size(), 1u);
    EXPECT_EQ(side.records[0].winner, "Bert");

    const BattleFrame f = side.frame({message});
    EXPECT_TRUE(side.rules.won);
    EXPECT_EQ(f.events.texts, (std::vector<FloatingTextEvent>{{text, 640.0, 200.0, DANGER_COLOR, 24}}));
    EXPECT_EQ(side.records.size(), 1u);
  }
}

// ---- State updates and the record ------------------------------------------------------

TEST(BattleSync, StateUpdateEveryThirdFrameRounded) {
  Side side(settings());
  side.tower.height = 2.345678;
  // Height and squish go out with two decimals, positions with one and the angle with three. They
  // are rounded, not cut off: 600.06 becomes 600.1.
  side.tower.cubes = {{12.345, 600.06, 0.123456, 'T', 1, 1.0549, 0.95123}};
  EXPECT_FALSE(side.frame().state_update);
  EXPECT_FALSE(side.frame().state_update);
  const std::optional<StateUpdate> u = side.frame().state_update;
  ASSERT_TRUE(u);
  EXPECT_EQ(u->name, "Anna");
  EXPECT_DOUBLE_EQ(u->height, 2.35);
  EXPECT_EQ(u->blocks_count, 1);
  EXPECT_FALSE(u->lost);
  EXPECT_FALSE(u->won);
  EXPECT_DOUBLE_EQ(u->hold_timer, 0.0);
  ASSERT_EQ(u->cubes.size(), 1u);
  EXPECT_DOUBLE_EQ(u->cubes[0].x, 12.3);
  EXPECT_DOUBLE_EQ(u->cubes[0].y, 600.1);
  EXPECT_DOUBLE_EQ(u->cubes[0].angle, 0.123);
  EXPECT_EQ(u->cubes[0].letter, 'T');
  EXPECT_EQ(u->cubes[0].rotation, 1);
  EXPECT_DOUBLE_EQ(u->cubes[0].squish_x, 1.05);
  EXPECT_DOUBLE_EQ(u->cubes[0].squish_y, 0.95);

  // Also after the end, carrying the result.
  side.opponent = StateUpdate{.won = true};
  // These are frames 4 and 5; the 6th brings the next update, so the count of three runs on after
  // the end.
  side.frames(2);
  const std::optional<StateUpdate> after = side.frame().state_update;
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->lost);
  EXPECT_FALSE(after->won);
}

struct RecordCase {
  const char* name;
  bool shared_database;
  bool is_host;
  bool records;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class MatchRecording : public ::testing::TestWithParam<RecordCase> {};

TEST_P(MatchRecording, OncePerBattleByTheRightSide) {
  BattleSettings s = settings(BattleMode::Race, 3.0);
  s.shared_database = GetParam().shared_database;
  s.is_host = GetParam().is_host;
  Side side(s);
  side.opponent = StateUpdate{.height = 1.5};
  side.tower.height = 3.0;
  // The battle is won in about half of these frames. If the decision were written more than once,
  // the rest would add further records.
  side.frames(400);
  ASSERT_TRUE(side.rules.won);
  // This is set even for the guest of a shared database, which writes nothing: it means the matter
  // is settled, not that this side made a record.
  EXPECT_TRUE(side.rules.match_saved);
  if (GetParam().records) {
    EXPECT_EQ(side.records, (std::vector<MatchRecord>{{"Anna", "Bert", "Anna", 3.0, 1.5}}));
  } else {
    EXPECT_TRUE(side.records.empty());
  }
}

// In a shared database the host's record serves both sides, and one from the guest would be a
// duplicate. With local databases each side needs its own.
INSTANTIATE_TEST_SUITE_P(Backends, MatchRecording,
                         ::testing::Values(RecordCase{"SharedDatabaseHost", true, true, true},
                                           RecordCase{"SharedDatabaseGuest", true, false, false},
                                           RecordCase{"LocalDatabaseHost", false, true, true},
                                           RecordCase{"LocalDatabaseGuest", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BattleSync, OpponentHeightIsSaneBeforeItIsRecorded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> cases[] = {{nan, 0.0},   {inf, 0.0},         {-inf, 0.0},
                                             {-3.0, 0.0}, {5000.0, 1000.0}, {12.5, 12.5}};
  for (auto [reported, recorded] : cases) {
    Side side(settings());
    // The won flag ends the battle in a single frame, so the reported height is recorded at once.
    // A value that is not finite or is below zero becomes 0, and 5000 is held down to 1000.
    side.opponent = StateUpdate{.height = reported, .won = true};
    side.frame();
    ASSERT_EQ(side.records.size(), 1u);
    EXPECT_EQ(side.records[0].player2_height, recorded) << reported;
  }
}

// Leaving in the frame the battle was decided still sends the message and writes
// the record.
TEST(BattleSync, LeavingMidFrameKeepsTheDecision) {
  Side side(settings(BattleMode::Race, 2.0));
  side.tower.height = 2.0;
  // After 180 frames the hold is still just short; begin_frame of the 181st decides the battle.
  // end_frame is not called, so the message and the record are still waiting.
  side.frames(180);
  side.rules.begin_frame(side.tower, {}, std::nullopt, {});
  ASSERT_TRUE(side.rules.won);
  // leave() hands out what end_frame would have sent, without a state update. The record goes out
  // once: a second call has none left.
  const BattleFrame f = side.rules.leave();
  EXPECT_EQ(f.round_over, (RoundOver{"Anna", std::nullopt}));
  ASSERT_TRUE(f.record);
  EXPECT_EQ(f.record->winner, "Anna");
  EXPECT_FALSE(f.state_update);
  EXPECT_FALSE(side.rules.leave().record);
}

}  // namespace
