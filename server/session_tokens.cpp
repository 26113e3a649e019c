/*
 * Makes random tokens and the digests under which they are looked up, both as lower-case hex, and
 * supplies the clock for their expiry. The functions share no state.
 */
#include "server/session_tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

#include "net/game_server_protocol.h"

namespace wt {
namespace {

constexpr std::size_t TOKEN_BYTES = TOKEN_HEX_DIGITS / 2;

std::string to_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first, so the byte 0xa3 becomes "a3" and leading zeros are kept.
    text += DIGITS[bytes[i] >> 4];
    text += DIGITS[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

std::string new_session_token() {
  std::array<unsigned char, TOKEN_BYTES> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  return to_hex(bytes.data(), bytes.size());
}

std::string token_digest(std::string_view token) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  // Failure gives an empty string here as well, so callers must check before using it as a key.
  if (EVP_Digest(token.data(), token.size(), md.data(), &len, EVP_sha256(), nullptr) != 1) return {};
  return to_hex(md.data(), len);
}

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace wt
