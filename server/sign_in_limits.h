// How often the game server lets anyone try a password: per account (its name
// in capitals, so ANNA and Anna count together) and per address. Each check
// costs the server a slow hash, and a name with a weak password must not fall
// to guessing. Plain state with the time passed in, shared by all event loops.
//
//   per address: at most ADDRESS_ATTEMPTS attempts (right or wrong) a minute;
//   per account: at most ACCOUNT_FAILURES wrong passwords in ACCOUNT_WINDOW,
//                then none until the oldest of them has aged out; a right one
//                clears the account's count.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wt {

class SignInLimits {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int ADDRESS_ATTEMPTS = 10;
  static constexpr std::chrono::minutes ADDRESS_WINDOW{1};
  static constexpr int ACCOUNT_FAILURES = 5;
  static constexpr std::chrono::minutes ACCOUNT_WINDOW{15};

  // Before a password is checked: zero when the attempt may go on (it is then
  // counted for the address), else how long the player must wait.
  std::chrono::seconds admit(const std::string& account, const std::string& address, Clock::time_point now);
  // After the check.
  void failed(const std::string& account, Clock::time_point now);
  void succeeded(const std::string& account);
  // Forgets what has aged out (called now and then).
  void prune(Clock::time_point now);

 private:
  using Times = std::deque<Clock::time_point>;
  static void age(Times& times, Clock::duration window, Clock::time_point now);
  static std::chrono::seconds until_free(const Times& times, Clock::duration window, Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Times> addresses_;  // attempts within ADDRESS_WINDOW
  std::unordered_map<std::string, Times> accounts_;   // failures within ACCOUNT_WINDOW
};

// The refusal as the player reads it, with the wait rounded up to whole
// seconds or minutes: "Zu viele Anmeldeversuche. Bitte warte 3 Minuten."
std::string sign_in_wait_text(std::chrono::seconds wait);

}  // namespace wt
