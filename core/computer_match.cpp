/*
 * Plays one or two sides through the same game time, frame by frame, and reads a summary off each
 * at the end. A frame steps the side's physics, hands its waiting mail to the rules, lets the
 * pilot act and puts what the rules send into the other side's mailbox. Each side owns its world,
 * rules, pilot and random draws, which lets the batch runner spread whole games over threads with
 * one shared counter.
 */
#include "core/computer_match.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <variant>

#include "core/piece_queue.h"
#include "core/tower.h"

namespace wt {
namespace {

// A tower that counts the pieces it loses.
class CountingTower final : public Tower {
 public:
  explicit CountingTower(TowerPhysicsEngine& engine) : inner_(engine) {}
  void drop_piece(char letter, double x_offset, int rotation) override { inner_.drop_piece(letter, x_offset, rotation); }
  double top_y() const override { return inner_.top_y(); }
  double height_in_blocks() const override { return inner_.height_in_blocks(); }
  std::vector<Impact> take_impacts() override { return inner_.take_impacts(); }
  std::vector<FallenPiece> take_fallen_pieces() override {
    std::vector<FallenPiece> fallen = inner_.take_fallen_pieces();
    // Counts only what is taken through this wrapper; the list goes on unchanged.
    lost += static_cast<int>(fallen.size());
    return fallen;
  }
  std::vector<CubeEntry> pieces() const override { return inner_.pieces(); }
  void reset() override { inner_.reset(); }

  int lost = 0;

 private:
  EngineTower inner_;
};

// Think at once when a piece comes: a headless run has no frames to keep.
struct PilotOf {
  std::uint64_t seed;
  std::optional<ComputerPilot>& computer;
  std::optional<BeginnerPilot>& beginner;
  void operator()(ComputerStrength strength) const { computer.emplace(strength, seed, false); }
  void operator()(const BeginnerModel& model) const { beginner.emplace(model, seed); }
};

// The piece and aim seeds feed separate generators, so a pilot that draws more often does not
// shift the order of its pieces.
struct Side {
  Side(const BattleSettings& settings, const MatchPlayer& player, std::uint64_t piece_seed, std::uint64_t aim_seed)
      : rules(settings, uniform_piece_generator(piece_seed)), tower(engine) {
    engine.on_jelly_impact = nullptr;
    std::visit(PilotOf{aim_seed, computer, beginner}, player);
  }
  void play_frame() {
    if (computer) computer->play_frame(rules, engine);
    if (beginner) beginner->play_frame(rules, engine);
  }
  // Must stay above tower, which is constructed from it: members are initialised in the order of
  // their declaration.
  TowerPhysicsEngine engine;
  BattleRules rules;
  std::optional<ComputerPilot> computer;
  std::optional<BeginnerPilot> beginner;
  CountingTower tower;
  std::optional<StateUpdate> opponent;   // the other side's newest update
  std::vector<BattleMessage> inbox;      // relayed end messages for the next frame
  std::optional<double> target_seconds;
  int early_lost = 0;
  std::optional<double> early_height;
  std::optional<double> early_width;
};

BattleSettings side_settings(const ComputerMatchSettings& s, std::string name, std::string opponent) {
  BattleSettings b;
  b.player_name = std::move(name);
  b.opponent_name = std::move(opponent);
  b.mode = s.mode;
  b.target_height = s.target_height;
  b.drop_seconds = s.drop_seconds;
  return b;
}

// One frame of one side at game time `seconds`; what it sends goes into the
// other side's mailbox.
void frame(Side& me, Side* other, double seconds) {
  me.engine.step(FRAME_DT);
  // Emptied as it is read, so an end message is delivered once; the opponent's last state stays
  // and is passed again until a newer one replaces it.
  const std::vector<BattleMessage> inbox = std::exchange(me.inbox, {});
  me.rules.begin_frame(me.tower, {}, me.opponent, inbox);
  me.play_frame();
  const BattleFrame f = me.rules.end_frame(me.tower);
  const double h = me.tower.height_in_blocks();
  if (!me.target_seconds && me.rules.settings.mode == BattleMode::Race &&
      h >= me.rules.settings.target_height - RACE_TOLERANCE) {
    me.target_seconds = seconds;
  }
  // Rewritten each frame until piece 21 is dropped, then left as it stands, so later losses do not
  // count here.
  if (me.rules.pieces_placed <= EARLY_PIECES) me.early_lost = me.tower.lost;
  if (me.rules.pieces_placed == EARLY_PIECES) {
    me.early_height = h;
    me.early_width = tower_width(me.engine);
  }
  if (other == nullptr) return;
  if (f.round_over) other->inbox.push_back(*f.round_over);
  if (f.state_update) other->opponent = f.state_update;
}

ComputerSide summary(const Side& s) {
  ComputerSide c;
  // A side still playing at the time limit has not won.
  c.won = s.rules.done && s.rules.won;
  c.pieces = s.rules.pieces_placed;
  c.pieces_lost = s.tower.lost;
  c.max_height = s.rules.max_height;
  c.target_seconds = s.target_seconds;
  c.early_lost = s.early_lost;
  c.early_height = s.early_height;
  c.early_width = s.early_width;
  if (s.computer) c.think_times_ms = s.computer->think_times_ms();
  return c;
}

}  // namespace

BeginnerPilot::BeginnerPilot(const BeginnerModel& model, std::uint64_t seed) : model_(model), random_(seed) {}

void BeginnerPilot::play_frame(BattleRules& rules, TowerPhysicsEngine& engine) {
  if (rules.done) return;
  // piece_seen_ starts empty, so the first piece counts as new too. The draws below are made once
  // per piece, not per frame.
  if (piece_seen_ != rules.piece_idx) {
    piece_seen_ = rules.piece_idx;
    wait_ = std::uniform_real_distribution<double>(model_.min_seconds, model_.max_seconds)(random_);
    rules.aim(std::normal_distribution<double>(0.0, model_.aim_error)(random_));
    // Flat as the piece comes (rotation 0), or turned some other way at random.
    const bool turn = std::bernoulli_distribution(model_.turn_chance)(random_);
    turn_to(rules, turn ? std::uniform_int_distribution<int>(1, 3)(random_) : 0);
  }
  // piece_timer counts down from drop_time: with 10 s to drop and 7.5 s left, the piece has been
  // held for 2.5 s.
  const double held = rules.control.drop_time - rules.control.piece_timer;
  if (held < wait_ || !rules.control.can_drop()) return;
  if (rules.settings.mode == BattleMode::Race &&
      engine.get_height_in_blocks() >= rules.settings.target_height - RACE_TOLERANCE) {
    return;  // watches the hold run out rather than restart it
  }
  EngineTower tower(engine);
  rules.request_drop(tower);
}

namespace {
struct PlayerName {
  std::string operator()(ComputerStrength strength) const { return std::string(strength_name(strength)); }
  std::string operator()(const BeginnerModel&) const { return "Beginner"; }
};
}  // namespace

std::string match_player_name(const MatchPlayer& player) { return std::visit(PlayerName{}, player); }

double tower_width(const TowerPhysicsEngine& engine) {
  const double ground = engine.ground_level_y();
  std::map<int, std::pair<double, double>> rows;  // row from the plate up: leftmost and rightmost cube centre
  for (const PlacedBlockPtr& p : engine.placed_blocks()) {
    for (std::size_t i = 0; i < 4; ++i) {
      Vec2 c{};
      for (const Vec2& corner : p->world_corners(i)) c = {c.x + corner.x / 4.0, c.y + corner.y / 4.0};
      // World y grows downwards, so these cubes are below the plate's level; without this, one
      // less than a block below would be truncated into row 0.
      if (c.y > ground) continue;
      // A centre 1.5 blocks up falls in row 1. A new row starts with both ends at this cube; for a
      // known row try_emplace changes nothing, and the references reach into the map.
      auto& [left, right] = rows.try_emplace(static_cast<int>((ground - c.y) / BLOCK_SIZE), c.x, c.x).first->second;
      left = std::min(left, c.x);
      right = std::max(right, c.x);
    }
  }
  double sum = 0.0;
  // The span runs between centres, half a block inside the outer sides, hence the 1: centres 3
  // blocks apart make a width of 4, gaps included.
  for (const auto& [row, span] : rows) sum += (span.second - span.first) / BLOCK_SIZE + 1.0;
  return rows.empty() ? 0.0 : sum / static_cast<double>(rows.size());
}

// The worlds run on their own clocks, stepped frame by frame: a match reads no
// global time, so several can run at once.
ComputerMatchResult play_computer_match(const ComputerMatchSettings& s) {
  // The same seed gives both sides the same pieces, as the server's sequence does.
  const std::string a = "A", b = "B";
  // Each pilot aims with its own draws, so two of one strength do not play alike.
  Side first(side_settings(s, a, b), s.player, s.seed, s.seed * 2 + 1);
  std::unique_ptr<Side> second;
  // Aim seeds are twice the seed plus 1 or 2, so neighbouring games do not share one: seed 1 gives
  // 3 and 4, seed 2 gives 5 and 6.
  if (s.opponent) second = std::make_unique<Side>(side_settings(s, b, a), *s.opponent, s.seed, s.seed * 2 + 2);
  const int frames = static_cast<int>(s.max_seconds * FPS);
  ComputerMatchResult r;
  int n = 0;
  for (; n < frames; ++n) {
    const double seconds = (n + 1) / double(FPS);
    frame(first, second.get(), seconds);
    // The second side runs after the first, so it gets the first's mail in the same frame, while
    // the first reads the second's in the next.
    if (second) frame(*second, &first, seconds);
    const bool over = second ? (first.rules.done && second->rules.done) : first.rules.done;
    if (over) break;
  }
  r.seconds = (n + 1) / double(FPS);
  r.first = summary(first);
  if (second) r.second = summary(*second);
  r.decided = first.rules.done;
  return r;
}

std::vector<ComputerMatchResult> play_computer_matches(const ComputerMatchSettings& settings, int games, int jobs) {
  std::vector<ComputerMatchResult> results(static_cast<std::size_t>(std::max(0, games)));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    // next++ gives each index to one thread, so each slot of results has a single writer and needs
    // no lock.
    for (std::size_t k; (k = next++) < results.size();) {
      try {
        ComputerMatchSettings s = settings;
        s.seed += k;
        results[k] = play_computer_match(s);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        // An exception leaving a thread's function would end the program. The first one caught is
        // kept for the caller, and the remaining games still run.
        if (!failure) failure = std::current_exception();
      }
    }
  };
  {
    // The threads are joined at the end of this block, before failure and results are read.
    std::vector<std::jthread> workers;
    // With no games the upper bound is still 1, as std::clamp needs it no lower than the lower
    // bound.
    const int n = std::clamp(jobs, 1, std::max(1, games));
    // Starts at 1 because the calling thread works too: n = 4 means 3 new threads.
    for (int i = 1; i < n; ++i) workers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
  return results;
}

}  // namespace wt
