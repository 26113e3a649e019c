#include "core/computer_match.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/clock.h"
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
    lost += static_cast<int>(fallen.size());
    return fallen;
  }
  std::vector<CubeEntry> pieces() const override { return inner_.pieces(); }
  void reset() override { inner_.reset(); }

  int lost = 0;

 private:
  EngineTower inner_;
};

struct Side {
  Side(const BattleSettings& settings, ComputerStrength strength, std::uint64_t piece_seed, std::uint64_t aim_seed)
      : rules(settings, uniform_piece_generator(piece_seed)), pilot(strength, aim_seed, false), tower(engine) {
    engine.on_jelly_impact = nullptr;
  }
  TowerPhysicsEngine engine;
  BattleRules rules;
  ComputerPilot pilot;
  CountingTower tower;
  std::optional<StateUpdate> opponent;   // the other side's newest update
  std::vector<BattleMessage> inbox;      // relayed end messages for the next frame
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

// One frame of one side; what it sends goes into the other side's mailbox.
void frame(Side& me, Side* other) {
  me.engine.step(FRAME_DT);
  const std::vector<BattleMessage> inbox = std::exchange(me.inbox, {});
  me.rules.begin_frame(me.tower, {}, me.opponent, inbox);
  me.pilot.play_frame(me.rules, me.engine);
  const BattleFrame f = me.rules.end_frame(me.tower);
  if (other == nullptr) return;
  if (f.round_over) other->inbox.push_back(*f.round_over);
  if (f.state_update) other->opponent = f.state_update;
}

ComputerSide summary(const Side& s) {
  return {s.rules.done && s.rules.won, s.rules.pieces_placed, s.tower.lost, s.rules.max_height,
          s.pilot.think_times_ms()};
}

}  // namespace

// Sets the game's clock frame by frame (pieces' fall grace is measured on it) and
// clears it at the end: for tools and tests, never while a screen runs.
ComputerMatchResult play_computer_match(const ComputerMatchSettings& s) {
  // The same seed gives both sides the same pieces, as the server's sequence does.
  const std::string a = "A", b = "B";
  // Each pilot aims with its own draws, so two of one strength do not play alike.
  Side first(side_settings(s, a, b), s.strength, s.seed, s.seed * 2 + 1);
  std::unique_ptr<Side> second;
  if (s.opponent) second = std::make_unique<Side>(side_settings(s, b, a), *s.opponent, s.seed, s.seed * 2 + 2);
  const int frames = static_cast<int>(s.max_seconds * FPS);
  ComputerMatchResult r;
  int n = 0;
  for (; n < frames; ++n) {
    clock::set_ticks_ms(static_cast<std::uint64_t>(std::llround(n * 1000.0 / FPS)));
    frame(first, second.get());
    if (second) frame(*second, &first);
    const bool over = second ? (first.rules.done && second->rules.done) : first.rules.done;
    if (over) break;
  }
  clock::set_ticks_ms(std::nullopt);
  r.seconds = (n + 1) / double(FPS);
  r.first = summary(first);
  if (second) r.second = summary(*second);
  r.decided = first.rules.done;
  return r;
}

}  // namespace wt
