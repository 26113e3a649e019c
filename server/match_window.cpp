/*
 * Decides who plays whom by comparing rating gaps with windows that widen as players wait. Both
 * pickers go through may_pair, keep no state and return indices into the span they were given, so
 * a result holds only while that queue stays unchanged.
 */
#include "server/match_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wt {

double match_window(const MatchSeeker& seeker) {
  if (seeker.waited >= ANYONE_AFTER) return std::numeric_limits<double>::infinity();
  const double seconds = std::chrono::duration<double>(seeker.waited).count();
  // After 12 s an established player accepts 150 + 10 * 12 = 270 points, a provisional one 520; a
  // negative wait counts as zero.
  return (seeker.provisional ? PROVISIONAL_MATCH_WINDOW : MATCH_WINDOW) + MATCH_WINDOW_PER_SECOND * std::max(seconds, 0.0);
}

namespace {

// A NaN rating would fail each gap comparison, even against an infinite window, and the player
// would never be paired.
double shown_rating(const MatchSeeker& s) { return s.provisional || !std::isfinite(s.rating) ? START_RATING : s.rating; }

}  // namespace

bool may_pair(const MatchSeeker& a, const MatchSeeker& b) {
  const double gap = std::abs(shown_rating(a) - shown_rating(b));
  return gap <= std::max(match_window(a), match_window(b));
}

std::optional<std::size_t> pick_partner(const MatchSeeker& arriving, std::span<const MatchSeeker> waiting) {
  std::optional<std::size_t> best;
  double best_gap = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (!may_pair(arriving, waiting[i])) continue;
    const double gap = std::abs(shown_rating(arriving) - shown_rating(waiting[i]));
    if (gap < best_gap) {
      best = i;
      best_gap = gap;
    }
  }
  return best;
}

std::optional<std::pair<std::size_t, std::size_t>> pick_waiting_pair(std::span<const MatchSeeker> waiting) {
  for (std::size_t i = 0; i + 1 < waiting.size(); ++i) {
    if (const auto partner = pick_partner(waiting[i], waiting.subspan(i + 1))) {
      // The partner's index counts from i + 1: i = 2 with partner 0 means entries 2 and 3.
      return std::pair{i, i + 1 + *partner};
    }
  }
  return std::nullopt;
}

}  // namespace wt
