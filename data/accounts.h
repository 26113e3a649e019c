// Account records handed to the screens: sign-in, registration and the profile tab.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace wt {

inline constexpr std::size_t MAX_USERNAME_LENGTH = 64;  // characters kept of a typed name
inline constexpr std::size_t MIN_USERNAME_LENGTH = 3;
inline constexpr std::size_t MIN_PASSWORD_LENGTH = 3;   // characters; spaces count

// The signed-in player, in memory only. password_plain is the clear password the
// profile tab reveals on request (empty when no readable copy exists).
struct AccountRecord {
  std::string username;  // as stored (letters and case of the registration)
  std::string password_plain;
  double best_height = 0.0;  // blocks
  int total_score = 0;
  int games_played = 0;
  int wins = 0;
};

// Outcome of an account operation; message is German and shown unchanged.
struct AccountResult {
  bool ok = false;
  std::string message;
};

struct LoginResult {
  bool ok = false;
  std::string message;
  std::optional<AccountRecord> account;  // only on success
};

}  // namespace wt
