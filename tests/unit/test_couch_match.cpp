#include <gtest/gtest.h>

#include <string>

#include "core/couch_match.h"
#include "core/couch_seats.h"
#include "support/scripted_tower.h"

using namespace wt;

namespace {

CouchSettings couch(BattleMode mode = BattleMode::Race, double target = 5.0) {
  CouchSettings s;
  s.names = {"Anna", "Bert"};
  s.piece_sequence = "IOTLJSZ";
  s.mode = mode;
  s.target_height = target;
  return s;
}

// Both sides of a couch battle on scripted towers.
struct Couch {
  explicit Couch(CouchSettings s) : match(s, test::cycling_pieces("SZ")) {}

  std::array<FrameEvents, 2> frame() {
    match.begin_frame(towers(), {});
    return match.end_frame(towers());
  }
  // Frames until both sides have seen the end, at most n.
  int frames_until_done(int n) {
    int i = 0;
    for (; i < n && !match.done(); ++i) frame();
    return i;
  }
  CouchMatch::Towers towers() { return {&left, &right}; }

  test::ScriptedTower left, right;
  CouchMatch match;
};

}  // namespace

// The race is the online rule set: the right tower holds the target for 3 s and
// wins, and the left side learns it as it would from the server, a frame later.
// Each side sees the other's state updates, and nothing is ever recorded.
TEST(CouchMatch, ARaceIsWonByHoldingTheTargetAndBothSidesSeeIt) {
  Couch c(couch(BattleMode::Race, 5.0));
  c.right.height = 5.0;
  c.left.height = 2.0;
  for (int i = 0; i < 3; ++i) c.frame();
  ASSERT_TRUE(c.match.seen_by(0).has_value());
  EXPECT_DOUBLE_EQ(c.match.seen_by(0)->height, 5.0);
  EXPECT_EQ(c.match.seen_by(0)->name, "Bert");
  EXPECT_DOUBLE_EQ(c.match.seen_by(1)->height, 2.0);

  int frames = 3;
  while (!c.match.side(1).done && frames < 400) {
    c.frame();
    ++frames;
  }
  EXPECT_TRUE(c.match.side(1).won);
  EXPECT_FALSE(c.match.side(0).done) << "the left side hears of it in the next frame";
  EXPECT_EQ(c.match.winner(), std::nullopt);
  c.frame();
  EXPECT_TRUE(c.match.done());
  EXPECT_FALSE(c.match.side(0).won);
  EXPECT_EQ(c.match.winner(), 1);
  EXPECT_FALSE(c.match.side(0).settings.record_match);
  EXPECT_FALSE(c.match.side(1).settings.record_match);
}

// The right tower reaches the target a frame after the left one and, before it
// hears of the left side's win, holds it its three seconds too: the left side
// still won. Held to the same frame, the higher tower wins.
TEST(CouchMatch, TheFirstSideDecidedWinsARaceHeldAFrameLater) {
  for (const bool same_frame : {false, true}) {
    SCOPED_TRACE(same_frame);
    Couch c(couch(BattleMode::Race, 5.0));
    c.left.height = 5.0;
    if (same_frame) c.right.height = 5.5;
    c.frame();
    c.right.height = 5.5;  // the higher tower
    c.frames_until_done(400);
    ASSERT_TRUE(c.match.done());
    EXPECT_TRUE(c.match.side(0).won);
    EXPECT_TRUE(c.match.side(1).won) << "each side's own rules saw a win";
    EXPECT_EQ(c.match.winner(), same_frame ? 1 : 0);
  }
}

// Survival: the third piece the left tower loses ends it for both.
TEST(CouchMatch, SurvivalEndsWithTheThirdLostPiece) {
  Couch c(couch(BattleMode::Survival));
  for (int lost = 0; lost < 3; ++lost) {
    c.left.fallen.push_back({640.0, DANGER_COLOR});
    c.frame();
  }
  EXPECT_EQ(c.match.side(0).multi_lives, 0);
  EXPECT_EQ(c.match.side(1).multi_lives, 3);
  EXPECT_LE(c.frames_until_done(5), 1);
  EXPECT_EQ(c.match.winner(), 1);
}

// Each side's effects land at its own tower: the right side's are moved from the
// left tower, where the rules put them, to the right one; both draw the same
// pieces from the shared sequence.
TEST(CouchMatch, EffectsLandAtTheirOwnTowerAndPiecesComeInTheSameOrder) {
  Couch c(couch());
  c.match.begin_frame(c.towers(), {});
  c.match.side(0).request_drop(c.left);
  c.match.side(1).request_drop(c.right);
  const std::array<FrameEvents, 2> events = c.match.end_frame(c.towers());
  ASSERT_EQ(events[0].confetti.size(), 1u);
  ASSERT_EQ(events[1].confetti.size(), 1u);
  EXPECT_DOUBLE_EQ(events[0].confetti[0].x, BASEPLATE_X + PLAYER_OFFSET);
  EXPECT_DOUBLE_EQ(events[1].confetti[0].x, BASEPLATE_X + OPPONENT_OFFSET);
  ASSERT_EQ(c.left.drops.size(), 1u);
  ASSERT_EQ(c.right.drops.size(), 1u);
  EXPECT_EQ(c.left.drops[0].letter, 'I');
  EXPECT_EQ(c.right.drops[0].letter, 'I');
  EXPECT_EQ(c.match.side(0).next_piece, c.match.side(1).next_piece);
}

TEST(CouchMatch, SecondPlayersName) {
  struct Case {
    const char* typed;
    const char* first;
    const char* expected;
  };
  for (const Case& k : {Case{"  Bert ", "Anna", "Bert"}, Case{"", "Anna", "Spieler 2"}, Case{"   ", "Anna", "Spieler 2"},
                        Case{"anna", "Anna", "Spieler 2"}, Case{"Jürgen", "JÜRGEN", "Spieler 2"}}) {
    EXPECT_EQ(couch_second_player(k.typed, k.first), k.expected) << k.typed;
  }
}

// Who plays with which pad, through plugging and unplugging: the table's steps
// run in order on one set of seats.
TEST(CouchSeats, PadsFindTheirPlayersThroughPlugAndUnplug) {
  struct Step {
    bool plug;
    PadId pad;
    SeatChange change;
    std::optional<int> waiting;
  };
  {
    SCOPED_TRACE("one pad at the start: player 2's");
    const PadId start[] = {7};
    CouchSeats seats(start);
    EXPECT_EQ(seats.owner(7), 1);
    EXPECT_EQ(seats.waiting(), std::nullopt);
    for (const Step& s : {Step{false, 7, SeatChange::Lost, 1}, Step{false, 7, SeatChange::None, 1},
                          Step{true, 9, SeatChange::Returned, std::nullopt}, Step{true, 9, SeatChange::None, std::nullopt},
                          Step{true, 10, SeatChange::Added, std::nullopt}, Step{true, 11, SeatChange::None, std::nullopt},
                          Step{false, 11, SeatChange::None, std::nullopt}, Step{false, 10, SeatChange::Lost, 0},
                          Step{false, 9, SeatChange::Lost, 1}, Step{true, 12, SeatChange::Returned, 0},
                          Step{true, 13, SeatChange::Returned, std::nullopt}}) {
      EXPECT_EQ(s.plug ? seats.plugged(s.pad) : seats.unplugged(s.pad), s.change) << s.pad;
      EXPECT_EQ(seats.waiting(), s.waiting) << s.pad;
    }
    EXPECT_EQ(seats.owner(12), 1);
    EXPECT_EQ(seats.owner(13), 0);
    EXPECT_EQ(seats.owner(7), std::nullopt);
  }
  {
    SCOPED_TRACE("two pads at the start, a third plays for nobody; none: player 2 waits");
    const PadId start[] = {3, 4, 5};
    CouchSeats seats(start);
    EXPECT_EQ(seats.owner(3), 0);
    EXPECT_EQ(seats.owner(4), 1);
    EXPECT_EQ(seats.owner(5), std::nullopt);
    EXPECT_EQ(CouchSeats({}).waiting(), 1);
  }
}
