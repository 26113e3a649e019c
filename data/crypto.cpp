/*
 * Hashes passwords with PBKDF2, checks them against stored hashes, and encrypts short texts as
 * Fernet tokens under a key kept in a file. A PBKDF2 hash carries its own iteration count and
 * salt, so verify_password recomputes it from the stored text. Encryption and decryption both get
 * their key from _get_secret_key, which may create one, and then build or check the token with the
 * HMAC and AES helpers. Helper failures travel as nullopt, which the two sensitive-string
 * functions turn into empty text.
 */
#include "data/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/utf8.h"
#include "data/c_handle.h"

namespace fs = std::filesystem;

namespace wt {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::string_view PBKDF2_PREFIX = "pbkdf2:sha256:";
// 32 bytes in padded base64 take 4 * 11 = 44 characters.
constexpr std::size_t FERNET_KEY_TEXT_LENGTH = 44;
constexpr std::size_t FERNET_KEY_BYTES = 32;
// The first half of the key signs, the second half encrypts; both token functions must split it
// the same way.
constexpr std::size_t FERNET_HALF_KEY = 16;
constexpr std::size_t FERNET_IV_OFFSET = 1 + 8;        // after version and time stamp
// 1 + 8 + 16 = 25 bytes stand before the cipher text.
constexpr std::size_t FERNET_HEADER = FERNET_IV_OFFSET + 16;
constexpr std::size_t FERNET_MAC = 32;
constexpr unsigned char FERNET_VERSION = 0x80;

using CipherCtx = CHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

// High half first, in lower case: 0xAF becomes "af". Stored hashes are compared as text, so
// changing the case would make them fail.
std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 0x0F];
  }
  return out;
}

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// CRYPTO_memcmp takes the same time wherever the bytes differ, so the duration doesn't show how
// much of a hash matched. Sizes must agree first, because it reads a.size() bytes from both.
bool constant_time_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The salt goes in as its text, not as the bytes its hex digits stand for; decoding it would
// invalidate stored hashes. The result has 64 hex digits.
std::optional<std::string> pbkdf2_hex(std::string_view password, std::string_view salt, int iterations) {
  std::array<unsigned char, 32> key{};
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytes_of(salt),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(key.size()),
                        key.data()) != 1) {
    return std::nullopt;
  }
  return to_hex(key.data(), key.size());
}

std::optional<std::string> sha256_hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md.data(), &len, EVP_sha256(), nullptr) != 1) return std::nullopt;
  return to_hex(md.data(), len);
}

// Whole decimal number from 1 to the maximum, digits only.
std::optional<int> parse_iterations(std::string_view text) {
  std::int64_t value = 0;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), last, value);
  // ptr != last refuses trailing characters as in "12x", and a number too large for the type sets
  // ec. The upper limit bounds how long a stored hash can keep the check busy.
  if (text.empty() || ec != std::errc() || ptr != last || text.front() == '-' || value < 1 ||
      value > MAX_PASSWORD_HASH_ITERATIONS) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string base64url_encode(const Bytes& data) {
  // EVP_EncodeBlock also writes a closing zero byte, hence the + 1; the resize drops it. 32 bytes
  // need 45 here and leave 44.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

// Strict base64url with padding: only the URL-safe alphabet, at most two '=' at the end.
std::optional<Bytes> base64url_decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  // The text has at least four characters here, so looking at the last two stays in bounds.
  std::size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  std::string standard(text);
  // Padding is left out of the loop, so a '=' further forward is refused, as are '+' and '/' from
  // the standard alphabet.
  for (std::size_t i = 0; i < standard.size() - padding; ++i) {
    char& c = standard[i];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    } else if (!plain) {
      return std::nullopt;
    }
  }
  // 44 characters give room for 33 bytes; with one '=' the final size is 32.
  Bytes out(standard.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(standard.data()),
                                static_cast<int>(standard.size()));
  if (n < 0 || static_cast<std::size_t>(n) < padding) return std::nullopt;
  out.resize(static_cast<std::size_t>(n) - padding);  // EVP_DecodeBlock counts '=' as zero bytes
  return out;
}

std::optional<Bytes> decode_key(std::string_view key) {
  if (key.size() != FERNET_KEY_TEXT_LENGTH) return std::nullopt;
  auto bytes = base64url_decode(key);
  // The text length alone is not enough: 44 characters decode to 31, 32 or 33 bytes depending on
  // the padding.
  if (!bytes || bytes->size() != FERNET_KEY_BYTES) return std::nullopt;
  return bytes;
}

// Signs only the first size bytes of data, so fernet_decrypt can check a token in place without
// cutting off its MAC. Uses the first 16 bytes of key.
std::optional<std::array<unsigned char, FERNET_MAC>> hmac_sha256(const unsigned char* key, const Bytes& data,
                                                                  std::size_t size) {
  std::array<unsigned char, FERNET_MAC> mac{};
  unsigned int len = 0;
  if (HMAC(EVP_sha256(), key, static_cast<int>(FERNET_HALF_KEY), data.data(), size, mac.data(), &len) == nullptr ||
      len != FERNET_MAC) {
    return std::nullopt;
  }
  return mac;
}

// AES-128-CBC with PKCS7 padding, one direction.
std::optional<Bytes> aes_cbc(bool encrypt, const unsigned char* key, const unsigned char* iv, const unsigned char* in,
                             std::size_t size) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes: a plain text of 16 bytes becomes 32.
  Bytes out(size + 16);
  int n1 = 0, n2 = 0;
  // The order counts: EVP_CipherUpdate sets n1, which is where the final block is written. When
  // decrypting, the final call also fails on bad padding.
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in, static_cast<int>(size)) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(n1 + n2));
  return out;
}

std::string ascii_trimmed(std::string text) {
  const char* ws = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(ws);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

}  // namespace

// An empty salt asks for a fresh random one. Failure shows as an empty hash, while the salt may
// already be filled, so callers must test the hash. A given salt must not contain '$', which
// separates the pieces that verify_password looks for.
PasswordHash hash_password(std::string_view password, std::string_view salt) {
  PasswordHash result;
  if (salt.empty()) {
    std::array<unsigned char, 16> raw{};
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return result;
    result.salt = to_hex(raw.data(), raw.size());
  } else {
    result.salt = std::string(salt);
  }
  auto key = pbkdf2_hex(password, result.salt, PASSWORD_HASH_ITERATIONS);
  if (!key) return result;
  result.hash = std::string(PBKDF2_PREFIX) + std::to_string(PASSWORD_HASH_ITERATIONS) + "$" + result.salt + "$" + *key;
  return result;
}

PasswordCheck verify_password(std::string_view stored_hash, std::string_view salt, std::string_view password) {
  if (stored_hash.empty() || password.empty()) return {};
  if (stored_hash.starts_with(PBKDF2_PREFIX)) {
    const auto first = stored_hash.find('$');
    // Without the npos test, first + 1 would wrap to 0 and search from the start again.
    const auto second = first == std::string_view::npos ? first : stored_hash.find('$', first + 1);
    const bool three_pieces = second != std::string_view::npos && stored_hash.find('$', second + 1) == std::string_view::npos;
    if (three_pieces) {
      const std::string_view method = stored_hash.substr(0, first);
      // Takes what follows the last colon: "pbkdf2:sha256:100000" gives 100000.
      const auto iterations = parse_iterations(method.substr(method.rfind(':') + 1));
      if (!iterations) return {};
      // The salt comes from the hash itself; the salt argument serves only the SHA-256 form below.
      const auto key = pbkdf2_hex(password, stored_hash.substr(first + 1, second - first - 1), *iterations);
      return {key && constant_time_equal(*key, stored_hash.substr(second + 1)), false};
    }
  }
  // The other stored form is a single SHA-256 over salt and password. A match sets needs_upgrade,
  // on which login_account replaces it with a PBKDF2 hash.
  const auto legacy = sha256_hex(std::string(salt) + std::string(password));
  if (legacy && constant_time_equal(*legacy, stored_hash)) return {true, true};
  return {};
}

// Empty text means the random generator failed; _get_secret_key tests for that before writing the
// file.
std::string generate_fernet_key() {
  Bytes raw(FERNET_KEY_BYTES);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return {};
  return base64url_encode(raw);
}

std::optional<std::string> fernet_encrypt(std::string_view key, std::string_view plain, std::uint64_t timestamp) {
  const auto k = decode_key(key);
  if (!k) return std::nullopt;
  Bytes token{FERNET_VERSION};
  // Writes the time stamp as eight bytes, highest first; the cast keeps the low byte of each
  // shift.
  for (int shift = 56; shift >= 0; shift -= 8) token.push_back(static_cast<unsigned char>(timestamp >> shift));
  std::array<unsigned char, 16> iv{};
  // A new IV for each token makes equal texts encrypt differently.
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) return std::nullopt;
  token.insert(token.end(), iv.begin(), iv.end());
  const auto cipher = aes_cbc(true, k->data() + FERNET_HALF_KEY, iv.data(), bytes_of(plain), plain.size());
  if (!cipher) return std::nullopt;
  token.insert(token.end(), cipher->begin(), cipher->end());
  // Must come after version, time, IV and cipher text are in place, since the MAC covers them all.
  const auto mac = hmac_sha256(k->data(), token, token.size());
  if (!mac) return std::nullopt;
  token.insert(token.end(), mac->begin(), mac->end());
  return base64url_encode(token);
}

std::optional<std::string> fernet_decrypt(std::string_view key, std::string_view token) {
  const auto k = decode_key(key);
  const auto data = base64url_decode(token);
  // The smallest token has 25 + 16 + 32 = 73 bytes, as padding makes even an empty text one block.
  // The size test also guards the read of the first byte.
  if (!k || !data || data->size() < FERNET_HEADER + 16 + FERNET_MAC || (*data)[0] != FERNET_VERSION) {
    return std::nullopt;
  }
  const std::size_t signed_size = data->size() - FERNET_MAC;
  const auto mac = hmac_sha256(k->data(), *data, signed_size);
  // The MAC is checked before decryption, so altered data never reaches the cipher. The time stamp
  // is covered but not evaluated: tokens don't expire here.
  if (!mac || CRYPTO_memcmp(mac->data(), data->data() + signed_size, FERNET_MAC) != 0) return std::nullopt;
  const std::size_t cipher_size = signed_size - FERNET_HEADER;
  if (cipher_size % 16 != 0) return std::nullopt;
  const auto plain = aes_cbc(false, k->data() + FERNET_HALF_KEY, data->data() + FERNET_IV_OFFSET, data->data() + FERNET_HEADER, cipher_size);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

KeyFilePaths key_file_paths(const std::string& data_dir, const std::string& base_dir) {
  return {(fs::path(data_dir) / KEY_FILE_NAME).string(), (fs::path(base_dir) / KEY_FILE_NAME).string()};
}

// Reads the key from the primary path, or from the alternative if the primary file doesn't exist.
// A new key is made only when no file is found or its content is no key, and it goes to the
// primary path. Read errors give nullopt instead, because text encrypted under a replaced key
// could no longer be read.
std::optional<std::string> _get_secret_key(const KeyFilePaths& paths) {
  std::error_code ec;
  const bool primary_exists = fs::exists(paths.primary, ec);
  if (ec) return std::nullopt;  // cannot even tell: leave whatever is there alone
  std::string chosen = paths.primary;
  if (!primary_exists && !paths.alternative.empty() && fs::exists(paths.alternative, ec) && !ec) {
    chosen = paths.alternative;
  }
  if (fs::exists(chosen, ec) && !ec) {
    std::ifstream in(chosen, std::ios::binary);
    if (!in) return std::nullopt;  // unreadable: never replace it
    std::ostringstream content;
    // Copying an empty file inserts nothing, which the stream counts as a failed
    // copy; an empty file is one without a key, so only a file with bytes is copied.
    const bool has_bytes = in.peek() != std::ifstream::traits_type::eof();
    if ((has_bytes && !(content << in.rdbuf())) || in.bad()) return std::nullopt;
    // Lets a key file end in a line break, which would otherwise fail the length test.
    std::string key = ascii_trimmed(content.str());
    if (decode_key(key)) return key;
  } else if (ec) {
    return std::nullopt;
  }
  std::string key = generate_fernet_key();
  // Owner-only from its creation on, and whole or not at all: a crash never
  // leaves half a key, and no umask change is needed.
  if (key.empty() || !write_file_atomically(paths.primary, key, FileMode::OwnerOnly)) return std::nullopt;
  return key;
}

// Empty input and failure both give empty text, so a caller can't tell them apart. The prefix
// tells decrypt_sensitive_string that a token follows.
std::string encrypt_sensitive_string(std::string_view raw, const KeyFilePaths& paths) {
  if (raw.empty()) return {};
  const auto key = _get_secret_key(paths);
  if (!key) return {};
  const auto seconds = clock::wall_seconds();
  // Converting a NaN, negative or oversized double to an unsigned integer is undefined, so such
  // clock values become 0; decryption ignores the time anyway.
  const bool usable = std::isfinite(seconds) && seconds > 0 && seconds < 1e18;
  const auto token = fernet_encrypt(*key, raw, usable ? static_cast<std::uint64_t>(seconds) : 0);
  if (!token) return {};
  return std::string(ENCRYPTED_PREFIX) + *token;
}

std::string decrypt_sensitive_string(std::string_view stored, const KeyFilePaths& paths) {
  if (stored.empty()) return {};
  // A value without the prefix is taken as readable text and returned unchanged, without touching
  // the key file.
  if (!stored.starts_with(ENCRYPTED_PREFIX)) return std::string(stored);
  const auto key = _get_secret_key(paths);
  if (!key) return {};
  auto plain = fernet_decrypt(*key, stored.substr(ENCRYPTED_PREFIX.size()));
  // A wrong key, a damaged token and a result that is not UTF-8 all end as empty text.
  if (!plain || !utf8::is_valid(*plain)) return {};
  return *plain;
}

}  // namespace wt
