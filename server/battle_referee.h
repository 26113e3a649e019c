// Who won a battle in a room on the game server, from what the two games say;
// plain state, no sockets. A battle begins with START_GAME; each game's
// ROUND_OVER is its claim; a player who leaves before the battle is decided
// (closes, drops, goes back to the lobby) loses it.
//
// Disagreeing claims: the first claim the server receives decides. A race is
// won by who held the target first, and in survival loses who lost the last
// life first: the order in which the claims reach the server is the one
// neutral clock both games share. A later claim that says otherwise changes
// nothing; the server logs it.
#pragma once

#include <array>
#include <optional>

#include "net/lobby.h"

namespace wt {

struct BattleVerdict {
  PlayerKey winner = 0;
  PlayerKey loser = 0;
  bool by_leaving = false;  // the loser left the battle undecided
};

// What a claim did: decided the battle, or came after the verdict and was the
// battle's first to say otherwise (later ones are not told again, so a game
// that repeats its claim cannot fill the log).
struct ClaimOutcome {
  std::optional<BattleVerdict> verdict;
  bool disagrees = false;
};

class BattleReferee {
 public:
  // A battle begins between these two seats (slot order).
  void begin(PlayerKey first, PlayerKey second);
  // `from` ends the battle: it claims to have won or to have lost.
  ClaimOutcome claim(PlayerKey from, bool claims_win);
  // `who` left; the verdict when the battle was undecided.
  std::optional<BattleVerdict> left(PlayerKey who);
  // The battle counts for nobody (the server shuts down under it).
  void abandon() { sides_.reset(); }
  // Slot order of the battle begun last; none before the first or after abandon().
  const std::optional<std::array<PlayerKey, 2>>& sides() const { return sides_; }

 private:
  PlayerKey other(PlayerKey key) const { return (*sides_)[0] == key ? (*sides_)[1] : (*sides_)[0]; }
  bool seated(PlayerKey key) const { return sides_ && ((*sides_)[0] == key || (*sides_)[1] == key); }

  std::optional<std::array<PlayerKey, 2>> sides_;
  std::optional<BattleVerdict> verdict_;
  bool disagreed_ = false;
};

}  // namespace wt
