#include "core/computer_player.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/translation.h"

namespace wt {
namespace {

constexpr double FRAME = 1.0 / FPS;  // s, the scratch world steps like the game
constexpr int TOP_COLUMNS = 10;      // columns of the top profile across the plate and its edges
constexpr double COLUMN_SPAN = BASEPLATE_WIDTH / 2.0 + BLOCK_SIZE;  // world px either side
// Thinking starts at the latest this long before the automatic drop, s: time for
// the slowest strength to think on a loaded machine and still aim.
constexpr double THINK_DEADLINE = 3.0;
constexpr double MAX_FALL = 2.0;  // s a candidate piece may fall before its look-ahead starts anyway
constexpr double AIM_MARGIN = 6.0;  // world px a candidate must tolerate either side, at least
constexpr double TOP_BAND = 2.0 * BLOCK_SIZE;  // world px below the highest point that count as the top

// Score weights; height's weight is the strength's own (StrengthProfile).
constexpr double W_LOST = 10.0;     // per piece
constexpr double W_MOTION = 0.02;   // per world px/s of wobble
constexpr double W_BUMPS = 0.5;     // per block of steps in the top
constexpr double W_LEAN = 1.5;      // per block off centre
constexpr double W_TILT = 3.0;      // per radian
// Below any drop that keeps a life: the other terms stay within a few hundred.
constexpr double W_LAST_LIFE = 1.0e6;

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ascii_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower_ascii(x) == lower_ascii(y);
         });
}

// Rotations that give different shapes: the O piece is the same all round, the I
// piece every half turn (both are symmetric about their origin). Lying: only the
// rotations with a piece's long side down (0 and, for the others, 2).
std::vector<int> candidate_rotations(char letter, bool lying_only) {
  const int distinct = letter == 'O' ? 1 : letter == 'I' ? 2 : 4;
  std::vector<int> r;
  for (int i = 0; i < distinct; i += lying_only ? 2 : 1) r.push_back(i);
  return r;
}

// How uneven the top is: the highest point per column (world y), and the steps
// between neighbouring columns that both reach within TOP_BAND of the highest
// point. The tower's sides are no steps of its top.
double bumpiness(const TowerPhysicsEngine& world) {
  const double ground = world.ground_level_y();
  std::array<double, TOP_COLUMNS> top;
  top.fill(ground);
  constexpr double width = 2.0 * COLUMN_SPAN / TOP_COLUMNS;
  for (const PlacedBlockPtr& p : world.placed_blocks()) {
    if (p->position().y > ground) continue;
    for (std::size_t i = 0; i < 4; ++i) {
      const Quad q = p->world_corners(i);
      double cx = 0.0, ty = std::numeric_limits<double>::max();
      for (const Vec2& c : q) {
        cx += c.x / 4.0;
        ty = std::min(ty, c.y);
      }
      const int col = static_cast<int>(std::floor((cx - BASEPLATE_X + COLUMN_SPAN) / width));
      if (col >= 0 && col < TOP_COLUMNS) top[static_cast<std::size_t>(col)] = std::min(top[static_cast<std::size_t>(col)], ty);
    }
  }
  const double highest = *std::min_element(top.begin(), top.end());
  auto in_band = [&](double y) { return y < ground - 1.0 && y <= highest + TOP_BAND; };
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < top.size(); ++i) {
    if (in_band(top[i]) && in_band(top[i + 1])) sum += std::abs(top[i] - top[i + 1]);
  }
  return sum / BLOCK_SIZE;
}

double lean(const TowerPhysicsEngine& world) {
  const double limit = world.ground_level_y() + FALL_LIMIT_BELOW_GROUND;
  double sum = 0.0;
  int n = 0;
  for (const PlacedBlockPtr& p : world.placed_blocks()) {
    if (p->position().y > limit) continue;
    sum += p->position().x - BASEPLATE_X;
    ++n;
  }
  return n == 0 ? 0.0 : std::abs(sum / n) / BLOCK_SIZE;
}

double tilt(double angle) {
  constexpr double quarter = std::numbers::pi / 2.0;
  if (!std::isfinite(angle)) return quarter / 2.0;
  const double r = std::fmod(std::abs(angle), quarter);
  return std::min(r, quarter - r);
}

// Pieces whose centre of mass is below the fall line or has left the plate: they
// are lost, or tip off within a short look-ahead though they still lie on its edge.
int lost_pieces(const TowerPhysicsEngine& world) {
  const double fall_line = world.ground_level_y() + FALL_LIMIT_BELOW_GROUND;
  int lost = 0;
  for (const PlacedBlockPtr& p : world.placed_blocks()) {
    const Vec2 at = p->position();
    if (at.y > fall_line || std::abs(at.x - BASEPLATE_X) > BASEPLATE_WIDTH / 2.0) ++lost;
  }
  return lost;
}

std::pair<DropChoice, double> think(const std::vector<PieceState>& tower, char letter, const StrengthProfile& profile,
                                    const Stakes& stakes) {
  const auto start = std::chrono::steady_clock::now();
  const DropChoice choice = choose_drop(tower, letter, profile, stakes);
  return {choice, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()};
}

}  // namespace

std::string_view strength_name(ComputerStrength strength) {
  switch (strength) {
    case ComputerStrength::Easy: return tr_noop("Leicht");
    case ComputerStrength::Medium: return tr_noop("Mittel");
    case ComputerStrength::Hard: return tr_noop("Schwer");
  }
  return tr_noop("Mittel");
}

std::optional<ComputerStrength> parse_strength(std::string_view name) {
  for (ComputerStrength s : COMPUTER_STRENGTHS) {
    if (same_ascii_ci(name, strength_name(s))) return s;
  }
  return std::nullopt;
}

std::string computer_player_name(ComputerStrength strength) {
  return trf("Computer ({strength})", {tr(strength_name(strength).data())});
}

// Leicht plays at a new player's pace and with a new player's hand: a piece every
// 3.5 s in a race, often before the tower has settled, aimed with half a block of
// error, laid flat more than stood up; in survival it builds up just the same,
// a little quicker and steadier. Mittel has a steadier hand and a piece every 3 s
// with some height in a race. Schwer aims without error and searches widest; in
// a race it stands pieces up for height, at a piece every 2.5 s, so it does not
// win before a new player has found the controls. In survival Mittel and Schwer
// lay pieces on their long side into the low places out to the plate's edges,
// wait for calm, pay for every block of height and watch each candidate twice as
// long as in a race (a piece that lands beside the tower or on its edge often
// slides off only after a second), and the best few once more for 6 s (a tower
// a drop leaves just out of balance may lean for seconds before it tips); where
// nothing lies safely they try pieces stood up too, and Mittel's hand is
// steadier than in a race (a slip there costs a life): the tower grows wide,
// not tall.
StrengthProfile strength_profile(ComputerStrength strength, BattleMode mode) {
  const bool race = mode == BattleMode::Race;
  switch (strength) {
    case ComputerStrength::Easy:
      return race ? StrengthProfile{7, 90.0, false, 0.7, 18.0, 0.5, 3.5, 0.3}
                  : StrengthProfile{7, 90.0, false, 0.7, 10.0, 0.2, 2.5, 0.5};
    case ComputerStrength::Medium:
      return race ? StrengthProfile{9, 110.0, false, 0.9, 10.0, 0.2, 3.0, 1.0}
                  : StrengthProfile{9, 130.0, true, 2.0, 3.0, 0.0, 3.5, -4.0, 6.0, -5.0};
    case ComputerStrength::Hard:
      return race ? StrengthProfile{13, 120.0, false, 1.2, 0.0, 0.0, 2.5, 4.0}
                  : StrengthProfile{13, 135.0, true, 2.2, 0.0, 0.0, 4.0, -4.0, 6.0, -5.0};
  }
  return {};
}

double score_outcome(const DropOutcome& o, const Stakes& stakes, double height_weight) {
  double lost = W_LOST * o.pieces_lost;
  if (stakes.survival && o.pieces_lost > 0) {
    const int lives = std::max(1, stakes.lives_left);
    lost *= static_cast<double>(MAX_LIVES) / lives;  // 3 lives: x1, 2: x1.5, 1: x3
    if (o.pieces_lost >= lives) lost += W_LAST_LIFE;
  }
  return height_weight * o.height_gain - lost - W_MOTION * o.motion - W_BUMPS * o.bumpiness - W_LEAN * o.lean -
         W_TILT * o.tilt;
}

DropOutcome try_drop(const std::vector<PieceState>& tower, char letter, double x_offset, int rotation,
                     double look_ahead) {
  TowerPhysicsEngine world;
  world.on_jelly_impact = nullptr;  // a scratch world makes no sound
  for (const PieceState& p : tower) world.place_piece(p);
  const double before = world.get_height_in_blocks();
  const int lost_before = lost_pieces(world);
  const PlacedBlock& dropped = world.drop_piece(letter, x_offset, rotation);
  // The look-ahead runs from the piece's landing: dropped beside a tall tower it
  // falls a long way first.
  const int fall = static_cast<int>(std::lround(MAX_FALL / FRAME));
  for (int i = 0; i < fall && !dropped.has_landed; ++i) world.step_world(FRAME);
  const int steps = std::max(1, static_cast<int>(std::lround(look_ahead / FRAME)));
  for (int i = 0; i < steps; ++i) world.step_world(FRAME);

  DropOutcome o;
  o.height_gain = world.get_height_in_blocks() - before;
  o.pieces_lost = std::max(0, lost_pieces(world) - lost_before);
  o.motion = world.get_wobble_factor();
  o.bumpiness = bumpiness(world);
  o.lean = lean(world);
  o.tilt = tilt(dropped.angle());
  return o;
}

namespace {

// A candidate's score: its worst over the aimed offset and the aim's error
// (AIM_MARGIN at least) either side, as stacking on a knife edge looks tall for
// a second and then topples. The aimed offset first; once the score is below
// `floor` it is not worth knowing how far below.
double worst_score(const std::vector<PieceState>& tower, char letter, const DropChoice& c, double look_ahead,
                   const StrengthProfile& profile, const Stakes& stakes, double floor) {
  double score = std::numeric_limits<double>::infinity();
  const double margin = std::max(AIM_MARGIN, profile.aim_error);
  for (double dx : {0.0, -margin, margin}) {
    const DropOutcome o = try_drop(tower, letter, c.x_offset + dx, c.rotation, look_ahead);
    score = std::min(score, score_outcome(o, stakes, profile.height_weight));
    if (score < floor - 1e-9) break;
  }
  return score;
}

// A candidate, and whether it has had the longer look.
struct Candidate {
  DropChoice choice;
  bool verified = false;
};

// Ties go to the offset nearer the centre.
bool better(const Candidate& a, const Candidate& b) {
  const double x = a.choice.score, y = b.choice.score;
  return x > y + 1e-9 || (std::abs(x - y) <= 1e-9 && std::abs(a.choice.x_offset) < std::abs(b.choice.x_offset));
}

// How many of the best candidates may get the longer look before one is taken.
constexpr int MAX_VERIFIED = 4;

// The best candidates in turn get the longer look and keep the worse of both
// scores, until the best is one that has had it; `candidates` stays sorted.
void verify_best(const std::vector<PieceState>& tower, char letter, const StrengthProfile& profile,
                 const Stakes& stakes, std::vector<Candidate>& candidates) {
  if (!(profile.verify_look_ahead > profile.look_ahead)) return;
  for (int tries = 0; tries < MAX_VERIFIED && !candidates.front().verified; ++tries) {
    DropChoice& c = candidates.front().choice;
    const double floor = candidates.size() > 1 ? candidates[1].choice.score : -std::numeric_limits<double>::infinity();
    c.score = std::min(c.score, worst_score(tower, letter, c, profile.verify_look_ahead, profile, stakes, floor));
    candidates.front().verified = true;
    // Down to where its new score belongs.
    for (std::size_t i = 0; i + 1 < candidates.size() && better(candidates[i + 1], candidates[i]); ++i) {
      std::swap(candidates[i], candidates[i + 1]);
    }
  }
}

}  // namespace

DropChoice choose_drop(const std::vector<PieceState>& tower, char letter, const StrengthProfile& profile,
                       const Stakes& stakes) {
  std::vector<Candidate> candidates;
  double best = -std::numeric_limits<double>::infinity();
  // Each rotation of `rotations` at `n` offsets spread over the range, but those `skip` leaves out.
  const auto search = [&](const std::vector<int>& rotations, int n, const auto& skip) {
    for (int rotation : rotations) {
      for (int i = 0; i < n; ++i) {
        if (skip(rotation, i)) continue;
        DropChoice c{n == 1 ? 0.0 : -profile.offset_range + 2.0 * profile.offset_range * i / (n - 1), rotation, 0.0};
        // Cut short below the best so far, a score is an upper bound of the true one.
        c.score = worst_score(tower, letter, c, profile.look_ahead, profile, stakes, best);
        best = std::max(best, c.score);
        candidates.push_back({c});
      }
    }
  };
  const int n = std::max(1, profile.offsets);
  const std::vector<int> first = candidate_rotations(letter, profile.lying_only);
  search(first, n, [](int, int) { return false; });
  if (best < profile.widen_below) {
    // Nothing good among them: every rotation, and the offsets halfway between.
    search(candidate_rotations(letter, false), 2 * n - 1, [&](int rotation, int i) {
      return i % 2 == 0 && std::find(first.begin(), first.end(), rotation) != first.end();
    });
  }
  std::stable_sort(candidates.begin(), candidates.end(), better);
  verify_best(tower, letter, profile, stakes, candidates);
  return candidates.front().choice;
}

void turn_to(BattleRules& rules, int rotation) {
  const int steps = ((rotation - rules.control.target_rot_idx) % 4 + 4) % 4;
  if (steps != 0) rules.rotate(steps == 3 ? -1 : steps);
}

// ---- ComputerPilot ----------------------------------------------------------

ComputerPilot::ComputerPilot(ComputerStrength strength, std::uint64_t seed, bool threaded)
    : strength_(strength), random_(seed), threaded_(threaded) {}

ComputerPilot::~ComputerPilot() = default;  // a future of std::async waits for its thought

void ComputerPilot::play_frame(BattleRules& rules, TowerPhysicsEngine& engine) {
  std::erase_if(abandoned_, [](const auto& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  if (rules.done) return;
  if (piece_seen_ != rules.piece_idx) {
    // A new piece: forget the old plan; a thought still running finishes unseen.
    piece_seen_ = rules.piece_idx;
    profile_ = strength_profile(strength_, rules.settings.mode);
    decided_ = false;
    if (thinking_.valid()) abandoned_.push_back(std::exchange(thinking_, {}));
    hasty_ = std::bernoulli_distribution(profile_.impatience)(random_);
  }
  if (!decided_ && !thinking_.valid()) {
    // Think as late as it may: the plan is for the tower as it stands when it
    // starts, and a calm tower still creeps.
    const double held = rules.control.drop_time - rules.control.piece_timer;  // s since the piece came
    const bool looked = held >= std::min(profile_.piece_seconds, rules.control.drop_time - THINK_DEADLINE);
    if ((looked && (hasty_ || calm(engine))) || rules.control.piece_timer <= THINK_DEADLINE) {
      start_thinking(rules, engine);
    }
  }
  if (!decided_ && thinking_.valid() &&
      thinking_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    const auto [choice, ms] = std::exchange(thinking_, {}).get();
    think_times_ms_.push_back(ms);
    take_decision(rules, choice);
  }
  if (decided_ && wants_to_drop(rules, engine)) {
    EngineTower tower(engine);
    rules.request_drop(tower);
  }
}

void ComputerPilot::start_thinking(const BattleRules& rules, const TowerPhysicsEngine& engine) {
  std::vector<PieceState> tower = engine.piece_states();
  const char letter = rules.current_piece;
  const StrengthProfile profile = profile_;
  const Stakes stakes{rules.settings.mode == BattleMode::Survival, rules.multi_lives};
  auto job = [tower = std::move(tower), letter, profile, stakes]() { return think(tower, letter, profile, stakes); };
  if (threaded_) {
    thinking_ = std::async(std::launch::async, std::move(job));
  } else {
    std::promise<std::pair<DropChoice, double>> done;
    done.set_value(job());
    thinking_ = done.get_future();
  }
}

void ComputerPilot::take_decision(BattleRules& rules, const DropChoice& choice) {
  double x = choice.x_offset;
  if (profile_.aim_error > 0.0) x += std::normal_distribution<double>(0.0, profile_.aim_error)(random_);
  rules.aim(x);
  turn_to(rules, choice.rotation);
  decided_ = true;
}

bool ComputerPilot::wants_to_drop(const BattleRules& rules, const TowerPhysicsEngine& engine) const {
  if (!rules.control.can_drop()) return false;
  // At the race target every drop restarts the hold: let the timer run instead.
  if (rules.settings.mode == BattleMode::Race &&
      engine.get_height_in_blocks() >= rules.settings.target_height - RACE_TOLERANCE) {
    return false;
  }
  return rules.control.piece_timer <= DROP_MARGIN || hasty_ || calm(engine);
}

bool ComputerPilot::calm(const TowerPhysicsEngine& engine) {
  const auto& pieces = engine.placed_blocks();
  if (!pieces.empty() && !pieces.back()->has_landed) return false;
  return engine.get_wobble_factor() < CALM_WOBBLE;
}

}  // namespace wt
