// The encrypted password copies: Fernet tokens from the database and the key
// file they are read with.
//
// Input: two fields separated by a line feed: a key text, and a token text
// (also used as the raw bytes of a token body and as a plain text).
// Steps: any key with any token; the bytes as a token body that carries a
// valid signature under a fixed key (so decryption itself is reached, which an
// unsigned token never does); the key text as the content of the key file.
// Properties: a signed body decrypts to what encrypting gives back; any plain
// text survives encryption and decryption; the stored-copy reader returns the
// plain text when it is UTF-8 and nothing otherwise; the key file reader always
// ends with a usable key, the file's own one when it holds one.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <vector>

#include "data/crypto.h"
#include "fuzz/fuzz_support.h"

namespace {

using wt::fuzz::check;

// 32 bytes 0x00..0x1F in base64url: signing half first, then the encryption half.
constexpr std::string_view KEY = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

std::string base64url(const std::vector<unsigned char>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

// A token of exactly these body bytes, signed with KEY's first half.
std::string signed_token(std::string_view body) {
  static const std::vector<unsigned char> signing = [] {
    std::vector<unsigned char> raw(33);
    EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(KEY.data()), static_cast<int>(KEY.size()));
    raw.resize(16);
    return raw;
  }();
  std::vector<unsigned char> token(body.begin(), body.end());
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_size = 0;
  check(HMAC(EVP_sha256(), signing.data(), static_cast<int>(signing.size()), token.data(), token.size(), mac,
             &mac_size) != nullptr,
        "the harness signs the body");
  token.insert(token.end(), mac, mac + mac_size);
  return base64url(token);
}

std::string_view ascii_trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const wt::fuzz::ScratchFolder folder("key");
  static const wt::KeyFilePaths key_paths = wt::key_file_paths(folder.path(), folder.path());
  const auto [key, token] = wt::fuzz::fields<2>(wt::fuzz::as_text(data, size));

  (void)wt::fernet_decrypt(key, token);

  if (const std::optional<std::string> plain = wt::fernet_decrypt(KEY, signed_token(token))) {
    const std::optional<std::string> again = wt::fernet_encrypt(KEY, *plain, 0);
    check(again && wt::fernet_decrypt(KEY, *again) == plain, "a decrypted body encrypts back");
  }

  const std::optional<std::string> sealed = wt::fernet_encrypt(KEY, token, 1700000000);
  check(sealed.has_value(), "any text encrypts");
  check(wt::fernet_decrypt(KEY, *sealed) == token, "any text decrypts to itself");

  wt::fuzz::write_file(key_paths.primary, KEY);
  const std::string stored = std::string(wt::ENCRYPTED_PREFIX) + *sealed;
  const std::string expected = wt::utf8::is_valid(token) ? std::string(token) : std::string();
  check(wt::decrypt_sensitive_string(stored, key_paths) == expected, "a stored copy reads as its UTF-8 text");

  wt::fuzz::write_file(key_paths.primary, key);
  const std::optional<std::string> in_use = wt::_get_secret_key(key_paths);
  check(in_use && wt::fernet_encrypt(*in_use, "x", 0).has_value(), "the key file yields a usable key");
  if (wt::fernet_encrypt(ascii_trimmed(key), "x", 0)) check(*in_use == ascii_trimmed(key), "a valid key is kept");
  return 0;
}
