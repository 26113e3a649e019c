#include "ui/auth.h"

#include "core/translation.h"
#include "core/utf8.h"

namespace wt {

AuthTexts auth_texts(AuthMode mode) {
  if (mode == AuthMode::Login) return {tr("Wimzel Towers Login"), tr("Einloggen"), tr("Neuen Account erstellen")};
  return {tr("Account erstellen"), tr("Account erstellen"), tr("Bereits registriert? Zum Login")};
}

AccountService AccountService::of(PlayerServices& services) {
  return {[&services](const std::string& n, const std::string& p) { return services.login_account(n, p); },
          [&services](const std::string& n, const std::string& p) { return services.register_account(n, p); }};
}

AuthOutcome submit_auth(AuthMode mode, std::string_view name_field, const std::string& password,
                        const std::string& confirm, const AccountService& accounts) {
  const std::string name = utf8::trim(name_field);
  if (mode == AuthMode::Register) {
    if (password != confirm) return {std::nullopt, std::string(tr(PASSWORDS_DIFFER.data()))};
    const AccountResult created = accounts.register_account(name, password);
    if (!created.ok) return {std::nullopt, created.message};
  }
  LoginResult login = accounts.login(name, password);
  if (login.ok && login.account) {
    // Accounts match without regard to letter case; the game goes on under the
    // stored name, so every later exact lookup finds the account.
    std::string stored = login.account->username;
    return {SignedIn{std::move(*login.account), std::move(stored)}, {}};
  }
  if (mode == AuthMode::Login) return {std::nullopt, login.message};
  // Registered, but the sign-in right after it failed: go on with what was typed.
  AccountRecord typed;
  typed.username = name;
  typed.password_plain = password;
  return {SignedIn{std::move(typed), name}, {}};
}

}  // namespace wt
