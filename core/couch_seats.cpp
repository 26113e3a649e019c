/*
 * Each seat holds an optional pad id and a flag saying whether its player must have one; a seat
 * waits while it is flagged and empty. A plugged pad fills a waiting seat first, then player 1's
 * optional one.
 */
#include "core/couch_seats.h"

namespace wt {

CouchSeats::CouchSeats(std::span<const PadId> connected) {
  if (connected.size() >= 2) {
    pads_ = {connected[0], connected[1]};
  } else if (connected.size() == 1) {
    // Player 1 can do without a pad, so a lone one goes to player 2.
    pads_[1] = connected[0];
  }
}

SeatChange CouchSeats::plugged(PadId pad) {
  if (owner(pad)) return SeatChange::None;  // announced twice
  if (const std::optional<int> seat = waiting()) {
    pads_[static_cast<std::size_t>(*seat)] = pad;
    return SeatChange::Returned;
  }
  if (!pads_[0]) {
    pads_[0] = pad;
    return SeatChange::Added;
  }
  return SeatChange::None;
}

SeatChange CouchSeats::unplugged(PadId pad) {
  const std::optional<int> seat = owner(pad);
  if (!seat) return SeatChange::None;
  const auto i = static_cast<std::size_t>(*seat);
  pads_[i].reset();
  // The flag stays set, so player 1 waits too after a loss.
  needs_pad_[i] = true;
  return SeatChange::Lost;
}

std::optional<int> CouchSeats::owner(PadId pad) const {
  for (int i = 0; i < 2; ++i) {
    if (pads_[static_cast<std::size_t>(i)] == pad) return i;
  }
  return std::nullopt;
}

std::optional<int> CouchSeats::waiting() const {
  for (int i : {1, 0}) {
    const auto k = static_cast<std::size_t>(i);
    if (needs_pad_[k] && !pads_[k]) return i;
  }
  return std::nullopt;
}

}  // namespace wt
