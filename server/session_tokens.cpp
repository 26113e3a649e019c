#include "server/session_tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

#include "net/game_server_protocol.h"

namespace wt {
namespace {

constexpr std::size_t TOKEN_BYTES = TOKEN_HEX_DIGITS / 2;

std::string digest(std::string_view token) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (EVP_Digest(token.data(), token.size(), md.data(), &len, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(md.data()), len);
}

}  // namespace

std::string SessionTokens::issue(const std::string& username, Clock::time_point now) {
  std::array<unsigned char, TOKEN_BYTES> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string token;
  token.reserve(TOKEN_HEX_DIGITS);
  for (unsigned char b : bytes) {
    token += DIGITS[b >> 4];
    token += DIGITS[b & 0x0f];
  }
  std::string hash = digest(token);
  if (hash.empty()) return {};
  std::lock_guard lock(mutex_);
  by_hash_[std::move(hash)] = Entry{username, now + lifetime_};
  return token;
}

std::optional<std::string> SessionTokens::who(std::string_view token, Clock::time_point now) {
  if (!is_token_text(token)) return std::nullopt;
  const std::string hash = digest(token);
  std::lock_guard lock(mutex_);
  const auto it = by_hash_.find(hash);
  if (it == by_hash_.end()) return std::nullopt;
  if (now >= it->second.expires) {
    by_hash_.erase(it);
    return std::nullopt;
  }
  return it->second.username;
}

void SessionTokens::prune(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::erase_if(by_hash_, [now](const auto& item) { return now >= item.second.expires; });
}

}  // namespace wt
