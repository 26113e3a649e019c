// A battle of two players on one machine: each side has its own tower and its
// own BattleRules, the very rules of a battle over the network, and the two
// exchange state updates and end messages the way the match server relays
// them: what a side sends in one frame, the other sees in the next. Both read
// the same shared piece sequence. Nothing is recorded (neither player signs in
// for it).
//
// A frame, as the couch screen drives it:
//   step both engines;
//   match.begin_frame(towers, held);
//   match.side(i).nudge / aim / rotate / request_drop   // the frame's input
//   std::array<FrameEvents, 2> events = match.end_frame(towers);
// Side 0 is drawn on the left (PLAYER_OFFSET), side 1 on the right
// (OPPONENT_OFFSET); end_frame moves side 1's effects there.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/battle_rules.h"
#include "core/translation.h"

namespace wt {

// Player 2's name when the field is left empty (or repeats player 1's).
inline constexpr std::string_view COUCH_SECOND_PLAYER = tr_noop("Spieler 2");

struct CouchSettings {
  std::array<std::string, 2> names;  // left, right
  std::string piece_sequence;        // the shared letters
  BattleMode mode = BattleMode::Race;
  double target_height = DEFAULT_TARGET_HEIGHT;  // blocks
  double drop_seconds = DEFAULT_DROP_SECONDS;    // s
};

// Player 2's name from what was typed: trimmed; "Spieler 2" when empty or the
// same as player 1's (two equal names could not tell the winner apart).
std::string couch_second_player(const std::string& typed, const std::string& first_player);

// World px by which a side's effects are moved from where its rules put them
// (the rules place a side's effects at the left tower).
double couch_effect_shift(int side);

// The effects moved by dx world pixels.
FrameEvents shifted(FrameEvents events, double dx);

class CouchMatch {
 public:
  explicit CouchMatch(const CouchSettings& settings, PieceGenerator generator = uniform_piece_generator());

  using Towers = std::array<Tower*, 2>;  // left, right

  void begin_frame(const Towers& towers, std::array<HeldKeys, 2> held);
  // Each side's effects of the frame, placed at its tower; each side's state
  // update and end message go to the other side for its next frame.
  std::array<FrameEvents, 2> end_frame(const Towers& towers);

  BattleRules& side(int i) { return *rules_[static_cast<std::size_t>(i)]; }
  const BattleRules& side(int i) const { return *rules_[static_cast<std::size_t>(i)]; }
  // The other side's last state update, as side i sees it.
  const std::optional<StateUpdate>& seen_by(int i) const { return mail_[static_cast<std::size_t>(i)].update; }

  // Both sides have seen the battle decided.
  bool done() const { return side(0).done && side(1).done; }
  // The side that won, once both have seen the end: the first side decided, as
  // its rules saw it (a win, or the other side's by a loss). Decided in the same
  // frame, a win beats a loss, and between two wins (or two losses) the higher
  // tower wins, the left one when they are level. None while it runs.
  std::optional<int> winner() const;

 private:
  struct Mailbox {
    std::optional<StateUpdate> update;
    std::vector<BattleMessage> messages;
  };
  std::array<std::unique_ptr<BattleRules>, 2> rules_;
  std::array<Mailbox, 2> mail_;  // what side i reads at its next begin_frame
  std::optional<int> first_decided_;  // the winner as the first decision named it
};

}  // namespace wt
