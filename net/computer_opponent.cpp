#include "net/computer_opponent.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/physics_engine.h"
#include "core/tower.h"
#include "net/battle_messages.h"
#include "net/messages.h"

namespace wt {

// One battle of the computer: its world, the rules and the pilot.
class ComputerOpponent::Battle {
 public:
  Battle(const BattleSettings& settings, ComputerStrength strength, std::uint64_t seed)
      : rules(settings, uniform_piece_generator(seed)), pilot(strength, seed, true) {
    engine.on_jelly_impact = nullptr;  // the computer's tower makes no sound in the player's game
  }

  // One frame; returns what to send, in order.
  std::vector<Message> frame(const std::optional<TowerSnapshot>& opponent, const std::vector<Message>& inbox) {
    engine.step(FRAME_DT);
    std::optional<StateUpdate> opponent_state;
    if (opponent) opponent_state = to_state_update(*opponent);
    const std::vector<BattleMessage> messages = battle_messages(inbox);
    rules.begin_frame(tower, {}, opponent_state, messages);
    pilot.play_frame(rules, engine);
    const BattleFrame f = rules.end_frame(tower);
    std::vector<Message> out;
    if (f.round_over) out.push_back(round_over_message(*f.round_over));
    if (f.state_update) out.push_back(make_state_update(to_tower_snapshot(*f.state_update)));
    return out;  // f.record is never written: battles against the computer are not recorded
  }

  TowerPhysicsEngine engine;
  EngineTower tower{engine};
  BattleRules rules;
  ComputerPilot pilot;
};

ComputerOpponent::ComputerOpponent(ComputerStrength strength, std::uint64_t seed)
    : strength_(strength), seed_(seed), name_(computer_player_name(strength)) {}

ComputerOpponent::~ComputerOpponent() { stop(); }

bool ComputerOpponent::start(int port) {
  if (started_) return false;
  started_ = true;
  if (!client_.connect("127.0.0.1", port, name_)) return false;
  running_ = true;
  thread_ = std::thread([this] { _play(); });
  return true;
}

void ComputerOpponent::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  client_.disconnect();
}

namespace {

// Whether the lobby shows this player (slot `slot`) as ready.
bool shown_ready(const LobbyStateView& view, int slot) {
  if (!view.ready || slot < 0 || static_cast<std::size_t>(slot) >= view.ready->size()) return false;
  return (*view.ready)[static_cast<std::size_t>(slot)];
}

BattleSettings settings_from(const StartGameView& start, const std::string& own_name) {
  BattleSettings s;
  s.player_name = own_name;
  s.opponent_name = start.p1_name.empty() ? std::string("Gegner") : start.p1_name;
  s.piece_sequence.assign(start.pieces.begin(), start.pieces.end());
  s.mode = parse_battle_mode(start.mode).value_or(BattleMode::Race);
  s.target_height = start.target_height.value_or(DEFAULT_TARGET_HEIGHT);
  s.drop_seconds = start.drop_seconds.value_or(DEFAULT_DROP_SECONDS);
  return s;
}

}  // namespace

bool ComputerReadiness::wants_ready(const LobbyStateView& view, int own_slot) {
  if (sent_ || !view.players || view.players->size() != 2 || shown_ready(view, own_slot)) return false;
  sent_ = true;
  return true;
}

void ComputerOpponent::_play() {
  using clock = std::chrono::steady_clock;
  constexpr auto frame_time = std::chrono::microseconds(1'000'000 / FPS);
  std::unique_ptr<Battle> battle;
  auto next = clock::now();
  while (running_ && client_.connected()) {
    next += frame_time;
    std::vector<Message> inbox = client_.get_messages();
    std::vector<Message> out;
    for (const Message& m : inbox) {
      const std::string type = message_type(m);
      if (type == msg::START_GAME) {
        client_.reset_game_state();
        readiness_.battle_started();
        battle = std::make_unique<Battle>(settings_from(read_start_game(m), name_), strength_,
                                          seed_ + static_cast<std::uint64_t>(battles_));
        ++battles_;
      } else if (type == msg::LOBBY_STATE) {
        // Back in the lobby once the battle is decided and the other player has
        // gone back to the waiting room (no longer ready); then ready, if the
        // server does not show it so already.
        const LobbyStateView view = read_lobby_state(m);
        const int other = client_.player_id() == 0 ? 1 : 0;
        if (battle && !(battle->rules.done && !shown_ready(view, other))) continue;
        battle.reset();
        if (readiness_.wants_ready(view, client_.player_id())) out.push_back(make_ready(true));
      }
    }
    if (battle) {
      for (Message& m : battle->frame(client_.opponent_snapshot(), inbox)) out.push_back(std::move(m));
    }
    for (const Message& m : out) client_.send(m);
    // Wall-clock pacing of the computer's own frames, as a player's screen runs at 60 per second.
    std::this_thread::sleep_until(next);
    if (clock::now() > next + 10 * frame_time) next = clock::now();  // fell behind: no burst of catch-up frames
  }
}

}  // namespace wt
