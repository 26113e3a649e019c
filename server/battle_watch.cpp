/*
 * Follows a battle from lobby to result: after_lobby starts the referee, then round_over or left
 * asks it for a verdict. Snapshot lines are stored unparsed and read only when decided packs a
 * verdict with both heights. round_over needs both seats still in the lobby.
 */
#include "server/battle_watch.h"

#include <algorithm>

#include "core/battle_rules.h"
#include "net/battle_messages.h"
#include "net/snapshot.h"

namespace wt {

void BattleWatch::after_lobby(const MatchLobby& lobby) {
  const bool started = lobby.game_started() && lobby.seats().size() == 2;
  // Only the change to started begins a battle; calling begin again on later lobby lines would
  // erase a verdict already given.
  if (started && !running_) {
    snapshots_.clear();
    referee_.begin(lobby.seats()[0].key, lobby.seats()[1].key);
  }
  running_ = started;
}

RoundOverSeen BattleWatch::round_over(const MatchLobby& lobby, PlayerKey from, const Message& message) {
  const std::vector<BattleMessage> read = battle_messages({message});
  const auto& seats = lobby.seats();
  const auto sender = std::find_if(seats.begin(), seats.end(), [from](const LobbySeat& s) { return s.key == from; });
  const auto receiver = std::find_if(seats.begin(), seats.end(), [from](const LobbySeat& s) { return s.key != from; });
  if (read.size() != 1 || !std::holds_alternative<RoundOver>(read[0]) || sender == seats.end() ||
      receiver == seats.end()) {
    return {};
  }
  // The other game takes the line as its loss or its win; the server takes it the same way.
  const bool receiver_won = round_over_won(std::get<RoundOver>(read[0]), receiver->player.name, sender->player.name);
  // Mirrored for the sender: receiver_won true becomes claim(from, false), which makes the
  // receiver the winner.
  const ClaimOutcome outcome = referee_.claim(from, !receiver_won);
  RoundOverSeen seen;
  seen.disagrees = outcome.disagrees;
  if (outcome.verdict) seen.decided = decided(*outcome.verdict);
  return seen;
}

std::optional<DecidedBattle> BattleWatch::left(PlayerKey who) {
  const std::optional<BattleVerdict> verdict = referee_.left(who);
  if (!verdict) return std::nullopt;
  return decided(*verdict);
}

DecidedBattle BattleWatch::decided(const BattleVerdict& verdict) const {
  DecidedBattle out;
  // The dereference holds because the referee gives a verdict only while sides are set; after
  // abandon() none comes.
  out.sides = *referee_.sides();
  out.heights = {height_of(out.sides[0]), height_of(out.sides[1])};
  out.verdict = verdict;
  return out;
}

double BattleWatch::height_of(PlayerKey key) const {
  const auto it = snapshots_.find(key);
  if (it == snapshots_.end() || !it->second) return 0.0;
  const std::optional<Message> message = parse_message(*it->second);
  const std::optional<TowerSnapshot> snapshot = message ? read_state_update(*message) : std::nullopt;
  // A line that cannot be read as a snapshot gives 0, so the battle still gets its result.
  return snapshot ? recordable_height(snapshot->height) : 0.0;
}

}  // namespace wt
