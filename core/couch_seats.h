// Whose gamepad is whose in a battle of two on one machine. Player 1 plays with
// the keyboard and mouse and, when two pads are connected, also with the first;
// player 2 always has a pad of their own. A pad pulled out leaves its player
// waiting (the battle pauses) until a pad is plugged in again, which takes that
// seat; a pad plugged in while nobody waits goes to player 1 if they have none,
// and any further pad plays for nobody.
//
// Pads are told apart by their joystick instance ids (a replugged pad gets a
// new one).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace wt {

using PadId = std::int32_t;

// What a plug or unplug did to the seats.
enum class SeatChange {
  None,      // a pad that plays for nobody
  Lost,      // a player's pad went away: that player waits
  Returned,  // a waiting player has a pad again
  Added,     // player 1, who had none, got one
};

class CouchSeats {
 public:
  // The pads connected when the battle starts, oldest first.
  explicit CouchSeats(std::span<const PadId> connected);

  SeatChange plugged(PadId pad);
  SeatChange unplugged(PadId pad);

  // The player (0 or 1) a pad plays for; none for any other pad.
  std::optional<int> owner(PadId pad) const;
  // The player without their pad, player 2 first; none when nobody waits.
  std::optional<int> waiting() const;

 private:
  std::array<std::optional<PadId>, 2> pads_;
  std::array<bool, 2> needs_pad_{false, true};  // player 1 needs one only after losing it
};

}  // namespace wt
