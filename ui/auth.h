// The sign-in dialog's rules apart from its screen: captions per mode and what a
// submit does, in the order the player meets the checks — in registration the
// two passwords first (the dialog's own check), then the account operations'.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/translation.h"
#include "ui/player_services.h"

namespace wt {

enum class AuthMode { Login, Register };

struct AuthTexts {
  std::string_view title, submit, switch_caption;
};
AuthTexts auth_texts(AuthMode mode);

inline constexpr std::string_view AUTH_SUBTITLE = tr_noop("Melde dich an, um deinen Turm-Rekord zu sichern");
// Under the title when the game server could not be reached at start.
inline constexpr std::string_view AUTH_LOCAL_ONLY = tr_noop("Du spielst ohne Spielserver, nur auf diesem Rechner.");
inline constexpr std::string_view PASSWORDS_DIFFER = tr_noop("Passwörter stimmen nicht überein!");

// The account operations the dialog calls; tests hand in fakes.
struct AccountService {
  std::function<LoginResult(const std::string& name, const std::string& password)> login;
  std::function<AccountResult(const std::string& name, const std::string& password)> register_account;

  static AccountService of(PlayerServices& services);
};

struct SignedIn {
  AccountRecord account;
  std::string player_name;  // the stored account name, as the greeting shows it
};

// Either signed in, or the message to show in DANGER_COLOR.
struct AuthOutcome {
  std::optional<SignedIn> signed_in;
  std::string message;
};

// One submit: the name is trimmed, the password used as typed; confirm is read
// only in registration. A registration signs in at once.
AuthOutcome submit_auth(AuthMode mode, std::string_view name_field, const std::string& password,
                        const std::string& confirm, const AccountService& accounts);

}  // namespace wt
