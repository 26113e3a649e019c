// The tokens that stand for signed-in players on their later connections.
// A token is 256 random bits, handed out once as 64 hex digits; the server keeps
// only its SHA-256 with the account's name and an expiry, so a copy of the
// store lets nobody sign in. Kept in memory: a restart signs everyone out.
// Shared by all event loops.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wt {

class SessionTokens {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SessionTokens(std::chrono::seconds lifetime) : lifetime_(lifetime) {}
  std::chrono::seconds lifetime() const { return lifetime_; }

  // A new token for the account (its name as stored); empty when the random
  // source failed.
  std::string issue(const std::string& username, Clock::time_point now);
  // The account a token stands for; none when unknown or expired.
  std::optional<std::string> who(std::string_view token, Clock::time_point now);
  // Forgets the expired ones (called now and then).
  void prune(Clock::time_point now);

 private:
  struct Entry {
    std::string username;
    Clock::time_point expires;
  };
  const std::chrono::seconds lifetime_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> by_hash_;  // SHA-256 of the token, raw bytes
};

}  // namespace wt
