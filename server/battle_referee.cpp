#include "server/battle_referee.h"

namespace wt {

void BattleReferee::begin(PlayerKey first, PlayerKey second) {
  sides_ = std::array<PlayerKey, 2>{first, second};
  verdict_.reset();
}

ClaimOutcome BattleReferee::claim(PlayerKey from, bool claims_win) {
  if (!seated(from)) return {};
  const PlayerKey winner = claims_win ? from : other(from);
  if (verdict_) return {std::nullopt, verdict_->winner != winner};
  verdict_ = BattleVerdict{winner, winner == from ? other(from) : from, false};
  return {verdict_, false};
}

std::optional<BattleVerdict> BattleReferee::left(PlayerKey who) {
  if (!seated(who) || verdict_) return std::nullopt;
  verdict_ = BattleVerdict{other(who), who, true};
  return verdict_;
}

}  // namespace wt
