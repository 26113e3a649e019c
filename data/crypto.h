// Credentials: password hashes, the encrypted copy of a password and its key file.
//
// Hash forms, as stored in wt_accounts.password_hash:
//   current  "pbkdf2:sha256:<iterations>$<salt>$<key>": PBKDF2-HMAC-SHA256 of the
//            password's UTF-8 bytes with the salt text's own bytes as salt and a 32-byte
//            key written as 64 lower-case hex digits. Written with 100000 iterations and
//            a 32-hex-digit salt: 118 characters. Read with 1 to 10,000,000 iterations.
//   legacy   64 hex digits: SHA-256 of the salt column's text followed by the password.
//            Read only; a match asks for an upgrade to the current form.
// Encrypted copy: "enc:" + a standard Fernet token, readable by any Fernet library:
//   base64url with padding of 0x80 | time stamp (u64, big-endian, seconds) | IV (16)
//   | AES-128-CBC with PKCS7 padding | HMAC-SHA256 (32) over everything before it.
//   The key is base64url of 32 bytes (44 characters): the first half signs, the
//   second half encrypts.
// Key file ".wimzel_secret": the 44-character key and nothing else, owner-only (0600).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wt {

inline constexpr int PASSWORD_HASH_ITERATIONS = 100000;
inline constexpr std::int64_t MAX_PASSWORD_HASH_ITERATIONS = 10'000'000;
inline constexpr std::string_view KEY_FILE_NAME = ".wimzel_secret";
inline constexpr std::string_view ENCRYPTED_PREFIX = "enc:";

struct PasswordHash {
  std::string hash;  // empty only when the random source failed
  std::string salt;
};

// Current-form hash; without a salt a new one of 16 random bytes (32 hex digits) is made.
PasswordHash hash_password(std::string_view password, std::string_view salt = {});

struct PasswordCheck {
  bool is_valid = false;
  bool needs_upgrade = false;  // a legacy hash matched
};

// Checks a password against a stored hash of either form, comparing in constant time.
PasswordCheck verify_password(std::string_view stored_hash, std::string_view salt, std::string_view password);

// A new Fernet key (44 characters); empty when the random source fails.
std::string generate_fernet_key();
// Token of plain under key, stamped with the given second; none for a malformed key.
std::optional<std::string> fernet_encrypt(std::string_view key, std::string_view plain, std::uint64_t timestamp);
// Plain bytes of a token; none for a malformed key, another key or a damaged token.
// Tokens never expire here.
std::optional<std::string> fernet_decrypt(std::string_view key, std::string_view token);

// Where the key file lives: the data folder's copy, else the program folder's.
struct KeyFilePaths {
  std::string primary;      // DATA_DIR/.wimzel_secret, where a new key is written
  std::string alternative;  // BASE_DIR/.wimzel_secret, read when only it exists
};
KeyFilePaths key_file_paths(const std::string& data_dir, const std::string& base_dir);

// The installation's key, read from the file on every call. A missing file or one
// without a valid key gets a new key (written owner-only, atomically); a file that
// exists but cannot be read gives no key and is left alone.
std::optional<std::string> _get_secret_key(const KeyFilePaths& paths);

// "enc:" + token of raw, or empty for empty input, no key or a failure.
std::string encrypt_sensitive_string(std::string_view raw, const KeyFilePaths& paths);
// Clear text of a stored copy: a legacy copy without "enc:" comes back unchanged;
// no key, another key, a damaged token or bytes that are not UTF-8 give empty text.
std::string decrypt_sensitive_string(std::string_view stored, const KeyFilePaths& paths);

}  // namespace wt
