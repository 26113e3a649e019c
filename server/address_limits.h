// What one address may do on the game server: how many connections it holds,
// how many rooms it opens a minute and how many wrong room codes it tries.
// Plain state with the time passed in, shared by all event loops (one lock).
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wt {

class AddressLimits {
 public:
  using Clock = std::chrono::steady_clock;

  // 0 turns a limit off.
  AddressLimits(int max_per_address, int rooms_per_minute);

  // A new connection from `address`: false when it already holds the most.
  bool open_connection(const std::string& address);
  void close_connection(const std::string& address);

  // A room about to be created: false when the address made too many this minute.
  bool may_create_room(const std::string& address, Clock::time_point now);

  // Before a join by code is looked at: true while the address is refused for
  // guessing.
  bool guessing_refused(const std::string& address, Clock::time_point now);
  // After a join with a code no room has: how long to wait before answering
  // (nothing for the first few in the window, then a second more per try).
  std::chrono::milliseconds wrong_code(const std::string& address, Clock::time_point now);

  // Forgets what has aged out (called now and then).
  void prune(Clock::time_point now);

  // Wrong codes an address may try in GUESS_WINDOW: the first FREE_GUESSES are
  // answered at once, up to REFUSE_AFTER slowed, then the address is refused
  // until the window has passed.
  static constexpr int FREE_GUESSES = 5;
  static constexpr int REFUSE_AFTER = 20;
  static constexpr std::chrono::minutes GUESS_WINDOW{10};
  static constexpr std::chrono::seconds MAX_GUESS_DELAY{5};

 private:
  struct Entry {
    int connections = 0;
    std::deque<Clock::time_point> rooms;   // creations within the last minute
    std::deque<Clock::time_point> guesses; // wrong codes within GUESS_WINDOW
  };
  static void age(Entry& entry, Clock::time_point now);

  const int max_per_address_;
  const int rooms_per_minute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace wt
