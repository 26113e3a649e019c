// The server's eye on a room's battle, kept under the room's lock: when it
// begins, each side's latest tower snapshot (for the heights in the match
// record) and the claims of its end, judged by the BattleReferee.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "net/lobby.h"
#include "server/battle_referee.h"

namespace wt {

struct DecidedBattle {
  std::array<PlayerKey, 2> sides{};  // slot order at the battle's start
  std::array<double, 2> heights{};   // blocks, from each side's latest snapshot (0 without one)
  BattleVerdict verdict;
};

struct RoundOverSeen {
  std::optional<DecidedBattle> decided;
  bool disagrees = false;  // a claim after the verdict that says otherwise
};

class BattleWatch {
 public:
  using Line = std::shared_ptr<const std::string>;

  // After the lobby handled a line: a battle begins when its game has started.
  void after_lobby(const MatchLobby& lobby);
  // A STATE_UPDATE line from `from`, as relayed.
  void snapshot(PlayerKey from, Line line) { snapshots_[from] = std::move(line); }
  // A ROUND_OVER from `from`, read as the other side's game reads it.
  RoundOverSeen round_over(const MatchLobby& lobby, PlayerKey from, const Message& message);
  // `from` left the battle (closed, dropped, back to the lobby).
  std::optional<DecidedBattle> left(PlayerKey who);
  void abandon() { referee_.abandon(); }

 private:
  DecidedBattle decided(const BattleVerdict& verdict) const;
  double height_of(PlayerKey key) const;

  BattleReferee referee_;
  bool running_ = false;  // the lobby's game_started() as last seen
  std::unordered_map<PlayerKey, Line> snapshots_;
};

}  // namespace wt
