#include "core/couch_match.h"

#include <utility>

#include "core/utf8.h"

namespace wt {
namespace {

BattleSettings side_settings(const CouchSettings& s, int side) {
  BattleSettings b;
  b.player_name = s.names[static_cast<std::size_t>(side)];
  b.opponent_name = s.names[static_cast<std::size_t>(1 - side)];
  b.piece_sequence = s.piece_sequence;
  b.mode = s.mode;
  b.target_height = s.target_height;
  b.drop_seconds = s.drop_seconds;
  b.record_match = false;  // nobody signed in for player 2
  return b;
}

}  // namespace

std::string couch_second_player(const std::string& typed, const std::string& first_player) {
  std::string name = utf8::trim(typed);
  if (name.empty() || utf8::to_upper(name) == utf8::to_upper(utf8::trim(first_player))) {
    name = tr(COUCH_SECOND_PLAYER.data());
  }
  return name;
}

double couch_effect_shift(int side) { return side == 0 ? 0.0 : OPPONENT_OFFSET - PLAYER_OFFSET; }

FrameEvents shifted(FrameEvents events, double dx) {
  for (FloatingTextEvent& t : events.texts) t.x += dx;
  for (ConfettiEvent& c : events.confetti) c.x += dx;
  for (DropletEvent& d : events.droplets) d.x += dx;
  return events;
}

CouchMatch::CouchMatch(const CouchSettings& settings, PieceGenerator generator) {
  // Each side a copy of the generator: beyond the shared sequence both still
  // get the same letters.
  for (int i = 0; i < 2; ++i) {
    rules_[static_cast<std::size_t>(i)] = std::make_unique<BattleRules>(side_settings(settings, i), generator);
  }
}

void CouchMatch::begin_frame(const Towers& towers, std::array<HeldKeys, 2> held) {
  for (std::size_t i = 0; i < 2; ++i) {
    Mailbox& in = mail_[i];
    const std::vector<BattleMessage> messages = std::exchange(in.messages, {});
    rules_[i]->begin_frame(*towers[i], held[i], in.update, messages);
  }
}

std::array<FrameEvents, 2> CouchMatch::end_frame(const Towers& towers) {
  std::array<FrameEvents, 2> events;
  for (std::size_t i = 0; i < 2; ++i) {
    BattleFrame f = rules_[i]->end_frame(*towers[i]);
    Mailbox& other = mail_[1 - i];
    if (f.round_over) other.messages.emplace_back(*f.round_over);
    if (f.state_update) other.update = std::move(f.state_update);
    events[i] = shifted(std::move(f.events), couch_effect_shift(static_cast<int>(i)));
  }
  // A side that ends the battle after the other has, but before it hears of it
  // (a race target held a frame later), does not change who won.
  if (!first_decided_ && (side(0).done || side(1).done)) {
    const bool both = side(0).done && side(1).done;
    const auto wins = [this, both](int i) { return side(i).done ? side(i).won : !both && !side(1 - i).won; };
    if (wins(0) != wins(1)) {
      first_decided_ = wins(0) ? 0 : 1;
    } else {
      first_decided_ = side(1).max_height > side(0).max_height ? 1 : 0;
    }
  }
  return events;
}

std::optional<int> CouchMatch::winner() const {
  if (!done()) return std::nullopt;
  return first_decided_;
}

}  // namespace wt
