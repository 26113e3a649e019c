/*
 * Limits sign-ins with two sliding windows: attempts per address and failures per account. admit
 * comes before the password check and records the attempt; failed or succeeded then reports the
 * outcome. The public methods lock mutex_ for both maps, while age and until_free rely on their
 * caller holding it.
 */
#include "server/sign_in_limits.h"

#include "core/translation.h"
#include "core/utf8.h"

namespace wt {
namespace {

std::string account_key(const std::string& account) { return utf8::to_upper(utf8::trim(account)); }

}  // namespace

// Times are appended in order, so the oldest is in front and the loop can stop at the first one
// still inside the window.
void SignInLimits::age(Times& times, Clock::duration window, Clock::time_point now) {
  while (!times.empty() && now - times.front() >= window) times.pop_front();
}

// Needs a non-empty list already aged: what is left is then above zero and rounds up to at least 1
// s, keeping 0 free to mean admitted.
std::chrono::seconds SignInLimits::until_free(const Times& times, Clock::duration window, Clock::time_point now) {
  const auto left = times.front() + window - now;
  return std::chrono::ceil<std::chrono::seconds>(left);
}

std::chrono::seconds SignInLimits::admit(const std::string& account, const std::string& address,
                                         Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Times& tries = addresses_[address];
  age(tries, ADDRESS_WINDOW, now);
  if (tries.size() >= static_cast<std::size_t>(ADDRESS_ATTEMPTS)) return until_free(tries, ADDRESS_WINDOW, now);
  const auto failures = accounts_.find(account_key(account));
  if (failures != accounts_.end()) {
    age(failures->second, ACCOUNT_WINDOW, now);
    if (failures->second.size() >= static_cast<std::size_t>(ACCOUNT_FAILURES)) {
      return until_free(failures->second, ACCOUNT_WINDOW, now);
    }
  }
  // Refused attempts are not recorded, so retrying during the wait does not prolong it.
  tries.push_back(now);
  return std::chrono::seconds(0);
}

void SignInLimits::failed(const std::string& account, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  accounts_[account_key(account)].push_back(now);
}

void SignInLimits::succeeded(const std::string& account) {
  std::lock_guard lock(mutex_);
  accounts_.erase(account_key(account));
}

void SignInLimits::prune(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto sweep = [now](auto& map, Clock::duration window) {
    for (auto it = map.begin(); it != map.end();) {
      age(it->second, window, now);
      it = it->second.empty() ? map.erase(it) : std::next(it);
    }
  };
  sweep(addresses_, ADDRESS_WINDOW);
  sweep(accounts_, ACCOUNT_WINDOW);
}

std::string sign_in_wait_text(std::chrono::seconds wait) {
  const long long seconds = std::max<long long>(1, wait.count());
  if (seconds == 1) return tr("Zu viele Anmeldeversuche. Bitte warte 1 Sekunde.");
  if (seconds <= 90) return trf("Zu viele Anmeldeversuche. Bitte warte {seconds} Sekunden.", {std::to_string(seconds)});
  // Rounds up: 91 s gives (91 + 59) / 60 = 2 minutes.
  return trf("Zu viele Anmeldeversuche. Bitte warte {minutes} Minuten.", {std::to_string((seconds + 59) / 60)});
}

}  // namespace wt
