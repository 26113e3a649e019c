// Quick match by rating: who is paired with whom. Players of close rating first;
// the longer a player waits, the wider the gap it accepts, until anyone will do.
// Guests and provisional players count as a new player's rating (1500) with a
// wide window from the start, since their rating says little yet.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "core/rating.h"

namespace wt {

inline constexpr double MATCH_WINDOW = 150.0;              // rating points at once, established players
inline constexpr double PROVISIONAL_MATCH_WINDOW = 400.0;  // guests and provisional players
inline constexpr double MATCH_WINDOW_PER_SECOND = 10.0;    // wider for every second waited
inline constexpr std::chrono::seconds ANYONE_AFTER{30};    // then any partner will do

struct MatchSeeker {
  double rating = START_RATING;
  bool provisional = true;
  std::chrono::steady_clock::duration waited{};
};

// The rating gap `seeker` accepts after its wait (infinite after ANYONE_AFTER).
double match_window(const MatchSeeker& seeker);

// Whether two may be paired: their gap within either one's window.
bool may_pair(const MatchSeeker& a, const MatchSeeker& b);

// The one of `waiting` (queue order) to pair `arriving` with: the closest
// rating that may be paired, the one who waited longest on a tie; none: it waits.
std::optional<std::size_t> pick_partner(const MatchSeeker& arriving, std::span<const MatchSeeker> waiting);

// Among those waiting (queue order), the next pair whose windows have grown to
// meet: the one who waited longest that has a partner, with its closest.
std::optional<std::pair<std::size_t, std::size_t>> pick_waiting_pair(std::span<const MatchSeeker> waiting);

}  // namespace wt
