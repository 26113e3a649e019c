/*
 * Counts connections, room creations and wrong codes per address in one map under one mutex.
 * Creations and guesses are time stamps that age drops before they are counted, so the limits
 * slide with time. prune removes entries with nothing left in them.
 */
#include "server/address_limits.h"

#include <algorithm>

namespace wt {

AddressLimits::AddressLimits(int max_per_address, int rooms_per_minute)
    : max_per_address_(max_per_address), rooms_per_minute_(rooms_per_minute) {}

bool AddressLimits::open_connection(const std::string& address) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[address];
  // A refused connection is not counted, so close_connection must be called for accepted ones
  // only.
  if (max_per_address_ > 0 && entry.connections >= max_per_address_) return false;
  ++entry.connections;
  return true;
}

void AddressLimits::close_connection(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(address);
  if (it != entries_.end() && it->second.connections > 0) --it->second.connections;
}

// Stamps are appended in time order, so the oldest is in front and the loops can stop at the first
// one still young enough.
void AddressLimits::age(Entry& entry, Clock::time_point now) {
  while (!entry.rooms.empty() && now - entry.rooms.front() >= std::chrono::minutes(1)) entry.rooms.pop_front();
  while (!entry.guesses.empty() && now - entry.guesses.front() >= GUESS_WINDOW) entry.guesses.pop_front();
}

bool AddressLimits::may_create_room(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[address];
  age(entry, now);
  // A refused attempt leaves no stamp and does not prolong the wait.
  if (rooms_per_minute_ > 0 && static_cast<int>(entry.rooms.size()) >= rooms_per_minute_) return false;
  entry.rooms.push_back(now);
  return true;
}

bool AddressLimits::guessing_refused(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(address);
  if (it == entries_.end()) return false;
  age(it->second, now);
  return static_cast<int>(it->second.guesses.size()) >= REFUSE_AFTER;
}

std::chrono::milliseconds AddressLimits::wrong_code(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[address];
  age(entry, now);
  entry.guesses.push_back(now);
  // Includes the try just recorded: the 5th gives 0 and no delay, the 6th 1 s, the 8th 3 s, and
  // from the 10th on it stays at 5 s.
  const int over = static_cast<int>(entry.guesses.size()) - FREE_GUESSES;
  if (over <= 0) return std::chrono::milliseconds(0);
  return std::min<std::chrono::milliseconds>(std::chrono::seconds(over), MAX_GUESS_DELAY);
}

void AddressLimits::prune(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    age(entry, now);
    const bool idle = entry.connections == 0 && entry.rooms.empty() && entry.guesses.empty();
    it = idle ? entries_.erase(it) : std::next(it);
  }
}

}  // namespace wt
