/*
 * Holds one verdict per battle: begin seats two players and clears the old result, then the first
 * claim or departure of a seated player fixes winner and loser.
 */
#include "server/battle_referee.h"

#include <utility>

namespace wt {

void BattleReferee::begin(PlayerKey first, PlayerKey second) {
  sides_ = std::array<PlayerKey, 2>{first, second};
  verdict_.reset();
  disagreed_ = false;
}

ClaimOutcome BattleReferee::claim(PlayerKey from, bool claims_win) {
  if (!seated(from)) return {};
  const PlayerKey winner = claims_win ? from : other(from);
  if (verdict_) {
    // The exchange runs only when the winners differ, so an agreeing repeat does not use up the
    // single report.
    const bool first_disagreement = verdict_->winner != winner && !std::exchange(disagreed_, true);
    return {std::nullopt, first_disagreement};
  }
  verdict_ = BattleVerdict{winner, winner == from ? other(from) : from, false};
  return {verdict_, false};
}

std::optional<BattleVerdict> BattleReferee::left(PlayerKey who) {
  if (!seated(who) || verdict_) return std::nullopt;
  verdict_ = BattleVerdict{other(who), who, true};
  return verdict_;
}

}  // namespace wt
