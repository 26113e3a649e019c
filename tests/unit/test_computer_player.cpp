// The computer opponent's choices on small towers, its copy of a tower, and
// whole headless games of it against the battle rules.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <vector>

#include "core/clock.h"
#include "core/computer_match.h"
#include "core/computer_player.h"
#include "support/scenes.h"

using namespace wt;

namespace {

constexpr double PLATE_EDGE = BASEPLATE_WIDTH / 2.0;  // world px from the centre

struct ComputerPlayer : ::testing::Test {
  ComputerPlayer() { clock::set_ticks_ms(10'000); }
  ~ComputerPlayer() override { clock::set_ticks_ms(std::nullopt); }
  const StrengthProfile hard = strength_profile(ComputerStrength::Hard, BattleMode::Race);
};

TEST_F(ComputerPlayer, OnAnEmptyPlateEveryPieceGoesNearTheCentreAndLies) {
  for (char letter : SHAPE_NAMES) {
    SCOPED_TRACE(letter);
    const DropChoice c = choose_drop({}, letter, hard);
    // One cube either side of the centre: S, Z, L, J and T have their origin off their middle.
    EXPECT_LE(std::abs(c.x_offset), BLOCK_SIZE);
    const DropOutcome o = try_drop({}, letter, c.x_offset, c.rotation, hard.look_ahead);
    EXPECT_EQ(o.pieces_lost, 0);
    EXPECT_LT(o.tilt, 0.05);
  }
}

// A flat I piece pushed out over the plate's left edge, with an O piece on its
// inner end holding it down: the tower leans left, and the I's outer cubes hang
// in the air beyond the edge.
std::vector<PieceState> leaning_left_tower() {
  TowerPhysicsEngine engine;
  engine.on_jelly_impact = nullptr;
  engine.drop_piece('I', -PLATE_EDGE + BLOCK_SIZE / 2.0, 0);
  test::run_frames(engine, 90);
  engine.drop_piece('O', -PLATE_EDGE + 2 * BLOCK_SIZE, 0);
  test::run_frames(engine, 90);
  return engine.piece_states();
}

TEST_F(ComputerPlayer, DoesNotDropOnTheOverhangOfATowerLeaningLeft) {
  const std::vector<PieceState> tower = leaning_left_tower();
  ASSERT_EQ(tower.size(), 2u);
  ASSERT_LT(tower[0].position.x - BASEPLATE_X, -PLATE_EDGE + BLOCK_SIZE);  // the I really hangs over
  // The fixture bites: an O on the overhang's tip tips the tower over.
  const DropOutcome on_tip = try_drop(tower, 'O', -PLATE_EDGE - BLOCK_SIZE, 0, hard.look_ahead);
  EXPECT_GT(on_tip.pieces_lost + on_tip.lean, 2.0);
  for (ComputerStrength s : {ComputerStrength::Medium, ComputerStrength::Hard}) {
    SCOPED_TRACE(strength_name(s));
    for (char letter : {'O', 'T', 'I'}) {
      const StrengthProfile profile = strength_profile(s, BattleMode::Race);
      const DropChoice c = choose_drop(tower, letter, profile);
      EXPECT_GT(c.x_offset, -PLATE_EDGE + BLOCK_SIZE) << letter;
      EXPECT_EQ(try_drop(tower, letter, c.x_offset, c.rotation, profile.look_ahead).pieces_lost, 0) << letter;
    }
  }
}

// A column of two O pieces in the plate's middle: a racer stands the next piece
// on it for height, a survivor lays it low beside the column or flat on it.
TEST_F(ComputerPlayer, InSurvivalTheStrongOnesBuildLowWhereTheyRaceUpwards) {
  TowerPhysicsEngine engine;
  engine.on_jelly_impact = nullptr;
  for (int i = 0; i < 2; ++i) {
    engine.drop_piece('O', 0.0, 0);
    test::run_frames(engine, 90);
  }
  const std::vector<PieceState> column = engine.piece_states();
  for (ComputerStrength s : {ComputerStrength::Medium, ComputerStrength::Hard}) {
    for (char letter : {'I', 'L'}) {
      SCOPED_TRACE(std::string(strength_name(s)) + " " + letter);
      const StrengthProfile race = strength_profile(s, BattleMode::Race);
      const StrengthProfile survival = strength_profile(s, BattleMode::Survival);
      const DropChoice up = choose_drop(column, letter, race);
      const DropChoice low = choose_drop(column, letter, survival, {true, MAX_LIVES});
      const DropOutcome raced = try_drop(column, letter, up.x_offset, up.rotation, race.look_ahead);
      const DropOutcome built = try_drop(column, letter, low.x_offset, low.rotation, survival.look_ahead);
      EXPECT_EQ(built.pieces_lost, 0);
      EXPECT_LE(built.height_gain, 1.05);
      EXPECT_GT(raced.height_gain, built.height_gain + 1.0);
    }
  }
}

// The pieces dropped in turn, (letter, offset, rotation), each left 3 s to settle.
std::vector<PieceState> settled_tower(std::initializer_list<std::tuple<char, double, int>> drops) {
  TowerPhysicsEngine engine;
  engine.on_jelly_impact = nullptr;
  for (const auto& [letter, x, rotation] : drops) {
    engine.drop_piece(letter, x, rotation);
    test::run_frames(engine, 180);
  }
  return engine.piece_states();
}

// Two I pieces stood up side by side right of the centre and an O standing in
// the gap beside them: an I laid flat left of the centre lies still for three
// seconds and then has pushed a piece off. A survivor watches its best drops
// longer and leaves that one alone.
TEST_F(ComputerPlayer, InSurvivalADropThatTipsOnlyAfterTheFirstLookIsPassedOver) {
  const std::vector<PieceState> tower = settled_tower({{'I', 32.5, 3}, {'I', 97.5, 1}, {'O', 0.0, 3}});
  const Stakes stakes{true, MAX_LIVES};
  for (ComputerStrength s : {ComputerStrength::Medium, ComputerStrength::Hard}) {
    SCOPED_TRACE(strength_name(s));
    const StrengthProfile profile = strength_profile(s, BattleMode::Survival);
    ASSERT_GT(profile.verify_look_ahead, profile.look_ahead);
    // The fixture bites: still there at the first look, lost by the second.
    EXPECT_EQ(try_drop(tower, 'I', -65.0, 0, profile.look_ahead).pieces_lost, 0);
    EXPECT_GT(try_drop(tower, 'I', -65.0, 0, profile.verify_look_ahead).pieces_lost, 0);
    const DropChoice c = choose_drop(tower, 'I', profile, stakes);
    EXPECT_EQ(try_drop(tower, 'I', c.x_offset, c.rotation, profile.verify_look_ahead).pieces_lost, 0) << c.x_offset;
  }
  // Without the longer look Mittel takes a drop that tips.
  StrengthProfile hasty = strength_profile(ComputerStrength::Medium, BattleMode::Survival);
  hasty.verify_look_ahead = 0.0;
  const DropChoice c = choose_drop(tower, 'I', hasty, stakes);
  EXPECT_GT(try_drop(tower, 'I', c.x_offset, c.rotation, 6.0).pieces_lost, 0) << c.x_offset;
}

// A J lying left, an I stood up right of the centre and an S stood up between
// them: every S laid flat pushes a piece off. A survivor that finds nothing
// safe lying widens its search, and an S stood up at the plate's right edge
// stays.
TEST_F(ComputerPlayer, InSurvivalWhenNoLyingDropIsSafeTheSearchWidens) {
  const std::vector<PieceState> tower = settled_tower({{'J', -32.5, 2}, {'I', 65.0, 3}, {'S', 0.0, 3}});
  const Stakes stakes{true, MAX_LIVES};
  for (ComputerStrength s : {ComputerStrength::Medium, ComputerStrength::Hard}) {
    SCOPED_TRACE(strength_name(s));
    const StrengthProfile profile = strength_profile(s, BattleMode::Survival);
    const DropChoice c = choose_drop(tower, 'S', profile, stakes);
    EXPECT_EQ(try_drop(tower, 'S', c.x_offset, c.rotation, profile.verify_look_ahead).pieces_lost, 0)
        << c.x_offset << " " << c.rotation;
  }
  // The fixture bites: Mittel's usual search alone finds only drops that lose a piece.
  StrengthProfile narrow = strength_profile(ComputerStrength::Medium, BattleMode::Survival);
  narrow.widen_below = -std::numeric_limits<double>::infinity();
  const DropChoice lying = choose_drop(tower, 'S', narrow, stakes);
  EXPECT_GT(try_drop(tower, 'S', lying.x_offset, lying.rotation, narrow.verify_look_ahead).pieces_lost, 0)
      << lying.x_offset;
}

// In survival a lost piece is a life: the fewer are left, the more a loss weighs,
// and a drop that loses the last one loses to anything that keeps it.
TEST(ComputerStakes, ADropThatLosesTheLastLifeLosesToAnyOtherDrop) {
  DropOutcome tall_but_loses;  // a piece stood on end that knocks another off
  tall_but_loses.height_gain = 4.0;
  tall_but_loses.pieces_lost = 1;
  DropOutcome low_and_safe;
  low_and_safe.height_gain = 0.5;
  DropOutcome awful_but_safe;  // leaning far out, wobbling, on its corner
  awful_but_safe.motion = 300.0;
  awful_but_safe.bumpiness = 8.0;
  awful_but_safe.lean = 6.0;
  awful_but_safe.tilt = 0.7;
  // As Schwer weighs height in each mode.
  const double race_height = strength_profile(ComputerStrength::Hard, BattleMode::Race).height_weight;
  const double survival_height = strength_profile(ComputerStrength::Hard, BattleMode::Survival).height_weight;
  auto score = [&](const DropOutcome& o, const Stakes& stakes) {
    return score_outcome(o, stakes, stakes.survival ? survival_height : race_height);
  };
  auto prefers = [&](const DropOutcome& a, const DropOutcome& b, const Stakes& stakes) {
    return score(a, stakes) > score(b, stakes);
  };
  // In a race the lost piece is only a wasted one: the height is worth it. In
  // survival it is not, and the loss weighs more with every life gone.
  EXPECT_TRUE(prefers(tall_but_loses, low_and_safe, {}));
  EXPECT_TRUE(prefers(low_and_safe, tall_but_loses, {true, 3}));
  EXPECT_GT(score(tall_but_loses, {true, 3}), score(tall_but_loses, {true, 2}));
  EXPECT_GT(score(tall_but_loses, {true, 2}), score(tall_but_loses, {true, 1}));
  for (int lives : {1, 0}) {
    SCOPED_TRACE(lives);
    EXPECT_TRUE(prefers(awful_but_safe, tall_but_loses, {true, lives}));
  }
  DropOutcome loses_two = tall_but_loses;
  loses_two.pieces_lost = 2;
  EXPECT_TRUE(prefers(tall_but_loses, loses_two, {true, 2}));
  EXPECT_TRUE(prefers(awful_but_safe, loses_two, {true, 2}));
  // Leicht's small greed for height does not buy a lost piece, even in a race.
  const double greed = strength_profile(ComputerStrength::Easy, BattleMode::Race).height_weight;
  EXPECT_GT(score_outcome(low_and_safe, {}, greed), score_outcome(tall_but_loses, {}, greed));
}

TEST_F(ComputerPlayer, AScratchCopyMovesLikeTheTowerItWasTakenFrom) {
  TowerPhysicsEngine engine;
  engine.on_jelly_impact = nullptr;
  test::build_settled_tower(engine, 5);
  engine.drop_piece('T', 20.0, 1);
  test::run_frames(engine, 10);  // the T is still falling
  TowerPhysicsEngine copy;
  copy.on_jelly_impact = nullptr;
  for (const PieceState& p : engine.piece_states()) copy.place_piece(p);
  test::run_frames(engine, 60);
  test::run_frames(copy, 60);
  const auto a = engine.piece_states(), b = copy.piece_states();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].letter, b[i].letter);
    EXPECT_EQ(a[i].rotation, b[i].rotation);
    EXPECT_NEAR(a[i].position.x, b[i].position.x, 1.0);
    EXPECT_NEAR(a[i].position.y, b[i].position.y, 1.0);
  }
}

TEST_F(ComputerPlayer, ACopiedPieceWithUnusableNumbersIsPlacedAtNeutralValues) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  TowerPhysicsEngine engine;
  engine.on_jelly_impact = nullptr;
  const PlacedBlock& p = engine.place_piece({'Q', 7, {nan, inf}, nan, {inf, -inf}, nan, false});
  test::run_frames(engine, 5);
  EXPECT_EQ(p.shape_name, 'I');
  EXPECT_EQ(p.rotation_idx, 3);
  EXPECT_TRUE(std::isfinite(p.position().x) && std::isfinite(p.position().y) && std::isfinite(p.angle()));
}

TEST(ComputerStrengths, NamesRoundTripAndOnlyThreeExist) {
  for (ComputerStrength s : COMPUTER_STRENGTHS) EXPECT_EQ(parse_strength(strength_name(s)), s);
  EXPECT_EQ(parse_strength("schwer"), ComputerStrength::Hard);
  for (const char* bad : {"", "Hart", "Leicht ", "Schwerer"}) EXPECT_FALSE(parse_strength(bad)) << bad;
  EXPECT_EQ(computer_player_name(ComputerStrength::Easy), "Computer (Leicht)");
  EXPECT_EQ(computer_player_name(ComputerStrength::Hard), "Computer (Schwer)");
}

TEST(ComputerStrengths, WeakerOnesTryFewerCandidatesLookLessAheadAndAimWorse) {
  for (BattleMode mode : {BattleMode::Race, BattleMode::Survival}) {
    SCOPED_TRACE(battle_mode_name(mode));
    const StrengthProfile e = strength_profile(ComputerStrength::Easy, mode),
                          m = strength_profile(ComputerStrength::Medium, mode),
                          h = strength_profile(ComputerStrength::Hard, mode);
    EXPECT_LT(e.offsets, m.offsets);
    EXPECT_LT(m.offsets, h.offsets);
    EXPECT_LT(e.look_ahead, m.look_ahead);
    EXPECT_LT(m.look_ahead, h.look_ahead);
    EXPECT_GT(e.aim_error, m.aim_error);
    EXPECT_GT(m.aim_error, h.aim_error);
    EXPECT_GT(e.impatience, m.impatience);
  }
  // In survival the careful ones pay for height and so build wide.
  for (ComputerStrength s : {ComputerStrength::Medium, ComputerStrength::Hard}) {
    EXPECT_LT(strength_profile(s, BattleMode::Survival).height_weight, 0.0) << strength_name(s);
  }
}

// Whole games on the battle rules, headless: the computer drops only through the
// rules, within the drop time, and a seed replays a game exactly.
TEST(ComputerMatch, HardAloneWinsAShortRaceAndASeedReplaysIt) {
  ComputerMatchSettings s;
  s.player = ComputerStrength::Hard;
  s.target_height = 6.0;
  s.max_seconds = 120.0;
  s.seed = 11;
  const ComputerMatchResult a = play_computer_match(s);
  ASSERT_TRUE(a.decided);
  EXPECT_TRUE(a.first.won);
  EXPECT_GE(a.first.max_height, 6.0 - RACE_TOLERANCE);
  EXPECT_LE(a.first.pieces_lost, 1);
  // Each piece is held for the strength's look at least, and none waits for the automatic drop.
  const double per_piece = (a.seconds - RACE_HOLD_TIME) / a.first.pieces;
  EXPECT_GE(per_piece, strength_profile(ComputerStrength::Hard, BattleMode::Race).piece_seconds - 0.1);
  EXPECT_LT(per_piece, DEFAULT_DROP_SECONDS);
  const ComputerMatchResult b = play_computer_match(s);
  EXPECT_EQ(a.first.pieces, b.first.pieces);
  EXPECT_EQ(a.seconds, b.seconds);
  EXPECT_EQ(a.first.max_height, b.first.max_height);
}

// The strengths alone on a few fixed games: Schwer gets to a race's target
// first, then Mittel, then Leicht; Schwer never wins before the first automatic
// drop and Leicht never stacks its way there within 25 s, as a new player could
// not. Game time, not wall time: the match runs on the game's own clock.
TEST(ComputerMatch, StrengthsReachTheRaceTargetInTheirOrderAndNoneTooSoon) {
  constexpr double cap = 120.0;  // s of game time; not reached by then counts as this
  auto to_target = [&](ComputerStrength strength, std::uint64_t seed) {
    ComputerMatchSettings s;
    s.player = strength;
    s.seed = seed;
    s.max_seconds = cap;
    return play_computer_match(s);
  };
  double total[3] = {0.0, 0.0, 0.0};
  for (std::uint64_t seed : {1u, 3u}) {
    SCOPED_TRACE(seed);
    for (std::size_t i = 0; i < 3; ++i) {
      const ComputerMatchResult r = to_target(COMPUTER_STRENGTHS[i], seed);
      total[i] += r.first.target_seconds.value_or(cap);
      if (COMPUTER_STRENGTHS[i] == ComputerStrength::Easy) {
        EXPECT_GT(r.first.target_seconds.value_or(cap), 25.0);
      }
      if (COMPUTER_STRENGTHS[i] == ComputerStrength::Hard) {
        EXPECT_TRUE(r.first.won);
        EXPECT_GT(r.seconds, DEFAULT_DROP_SECONDS);
      }
    }
  }
  EXPECT_LT(total[2], total[1]);
  EXPECT_LT(total[1], total[0]);
}

TEST(ComputerMatch, EasyAimsDifferentlyWithAnotherSeedButTheSameWithTheSame) {
  ComputerMatchSettings s;
  s.player = ComputerStrength::Easy;
  s.opponent = ComputerStrength::Easy;
  s.target_height = 8.0;
  s.max_seconds = 60.0;
  auto run = [&](std::uint64_t seed) {
    s.seed = seed;
    const ComputerMatchResult r = play_computer_match(s);
    return std::make_tuple(r.seconds, r.first.max_height, r.second->max_height);
  };
  EXPECT_EQ(run(5), run(5));
  // Same pieces for both sides, but each pilot draws its own aim.
  const auto [seconds, first, second] = run(5);
  EXPECT_NE(first, second);
  (void)seconds;
}

// Games played side by side on threads share nothing: each comes out as it does
// alone, in the order of its seed.
TEST(ComputerMatch, GamesOnSeveralThreadsPlayAsTheyDoOneAfterTheOther) {
  ComputerMatchSettings s;
  s.player = ComputerStrength::Easy;
  s.opponent = BeginnerModel{};
  s.mode = BattleMode::Survival;
  s.max_seconds = 25.0;
  s.seed = 7;
  auto key = [](const ComputerMatchResult& r) {
    return std::make_tuple(r.seconds, r.first.pieces, r.first.pieces_lost, r.first.max_height, r.second->pieces,
                           r.second->pieces_lost, r.second->max_height);
  };
  const std::vector<ComputerMatchResult> parallel = play_computer_matches(s, 4, 3);
  ASSERT_EQ(parallel.size(), 4u);
  for (std::size_t k = 0; k < parallel.size(); ++k) {
    ComputerMatchSettings alone = s;
    alone.seed = s.seed + k;
    EXPECT_EQ(key(parallel[k]), key(play_computer_match(alone))) << "game " << k;
  }
  EXPECT_NE(key(parallel[0]), key(parallel[1]));  // the seeds do differ
}

}  // namespace
