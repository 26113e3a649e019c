/*
 * Checks how passwords are hashed and how saved secrets are encrypted, from the stored text
 * formats up to the key file behind the encryption. The first tests pin the formats; the later
 * ones work on key files in temporary folders, where _get_secret_key finds or creates the key that
 * encrypt_sensitive_string and decrypt_sensitive_string depend on. Text encrypted under one key
 * cannot be read under another, so the fate of the key file decides whether old copies survive.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/clock.h"
#include "data/crypto.h"
#include "support/temp_dir.h"
#include "support/test_helpers.h"

using namespace wt;
namespace fs = std::filesystem;

namespace {

constexpr const char* SALT = "0123456789abcdef0123456789abcdef";
// PBKDF2-HMAC-SHA256("geheim", the 32 salt characters as bytes, 100000 rounds), from
// an independent implementation.
constexpr const char* GEHEIM_KEY = "509a9986a06435fe467b1309fd5dc6bd3a067e44ee0319dc6c8e015938bfb8cc";

using test::read_file;
using test::write_file;

}  // namespace

TEST(PasswordHash, CurrentFormUsesTheSaltTextItself) {
  const PasswordHash h = hash_password("geheim", SALT);
  EXPECT_EQ(h.salt, SALT);
  EXPECT_EQ(h.hash, std::string("pbkdf2:sha256:100000$") + SALT + "$" + GEHEIM_KEY);
  // 21 characters up to and including the first dollar sign, 32 of salt, one more dollar sign and
  // 64 hex digits of key make 118.
  EXPECT_EQ(h.hash.size(), 118u);

  const PasswordHash fresh = hash_password("geheim");
  EXPECT_TRUE(std::regex_match(fresh.salt, std::regex("[0-9a-f]{32}")));
  EXPECT_EQ(fresh.hash.size(), 118u);
  EXPECT_NE(fresh.salt, hash_password("geheim").salt);
  // The salt inside the stored text is used, so the separate salt argument does not matter for
  // this form.
  EXPECT_TRUE(verify_password(fresh.hash, "ignored", "geheim").is_valid);
}

TEST(PasswordHash, VerificationOfEachStoredForm) {
  const std::string current = std::string("pbkdf2:sha256:100000$") + SALT + "$" + GEHEIM_KEY;
  const std::string other_count =
      "pbkdf2:sha256:1000$abc$b7ad2b7ef3a44e17219324ef09a3cf9c761ca1f3c524019b6d370494c7df945b";
  const std::string legacy = "e2e4959cdfb97d240665f73073f3311301a324d1d018fd5f85a137e7087af8c2";  // sha256("oldsalt" + "passwort")
  struct Case {
    std::string hash, salt, password;
    bool valid, upgrade;
  };
  // An upgrade is asked for only when an old hash also matched, since only then is the password
  // known to be right. The key starts after 54 characters, so cutting the current form to 100
  // leaves 46 of its 64 digits.
  const Case cases[] = {
      {current, "", "geheim", true, false},
      {current, "", "Geheim", false, false},
      {other_count, "", "Jürgen🏰", true, false},  // its own count, no upgrade
      {legacy, "oldsalt", "passwort", true, true},
      {legacy, "other", "passwort", false, false},
      {"", "oldsalt", "passwort", false, false},
      {current, "", "", false, false},
      {current.substr(0, 100), "", "geheim", false, false},  // shorter stored key: unequal, no over-read
      {current + "$x", "", "geheim", false, false},          // four pieces: read as legacy
  };
  for (const Case& c : cases) {
    const PasswordCheck r = verify_password(c.hash, c.salt, c.password);
    EXPECT_EQ(r.is_valid, c.valid) << c.hash << " / " << c.password;
    EXPECT_EQ(r.needs_upgrade, c.upgrade) << c.hash << " / " << c.password;
  }
}

TEST(PasswordHash, IterationCountOutsideOneToTenMillionIsRejected) {
  // 0 and 10000001 sit just outside the range, and the long row of nines does not fit in 64 bits.
  // A sign, a leading blank or an exponent is refused too, although lenient number parsers would
  // take them.
  for (const char* count : {"0", "-5", "+5", " 5", "10000001", "99999999999999999999", "abc", "", "1e3"}) {
    const std::string hash = std::string("pbkdf2:sha256:") + count + "$s$00";
    const PasswordCheck r = verify_password(hash, "", "pw");
    EXPECT_FALSE(r.is_valid) << count;
    EXPECT_FALSE(r.needs_upgrade) << count;
  }
}

TEST(Fernet, PublishedTestVectorDecrypts) {
  // A fixed token checks the format itself. A round trip alone would also pass if encryption and
  // decryption shared the same mistake.
  EXPECT_EQ(fernet_decrypt("cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=",
                           "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4IwqDA=="),
            "hello");
}

TEST(Fernet, RoundTripAndRejections) {
  const std::string key = generate_fernet_key();
  ASSERT_EQ(key.size(), 44u);
  const std::string plain = "pässwörd 🏰 with a tail longer than one block";
  const auto token = fernet_encrypt(key, plain, 1700000000);
  ASSERT_TRUE(token);
  // 0x80 is 10000000 in binary: its first six bits are 32, written g in base64, and the other two
  // with the zero top bits of the time give A.
  EXPECT_EQ(token->substr(0, 2), "gA");  // version byte 0x80
  EXPECT_EQ(fernet_decrypt(key, *token), plain);
  // Empty text still makes a token and comes back as a present, empty string, which differs from
  // the nullopt of a failure.
  EXPECT_EQ(fernet_decrypt(key, *fernet_encrypt(key, "", 1)), "");

  EXPECT_FALSE(fernet_decrypt(generate_fernet_key(), *token));  // another key
  std::string flipped = *token;
  // The swap changes the character whatever it was. Position 40 falls in byte 30, past the 25
  // bytes of version, time and IV, so the ciphertext is damaged and the signature no longer fits.
  flipped[40] = flipped[40] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(fernet_decrypt(key, flipped));                       // damaged
  EXPECT_FALSE(fernet_decrypt(key, token->substr(0, 60) + "===="));  // cut
  EXPECT_FALSE(fernet_decrypt(key, "not a token!"));
  EXPECT_FALSE(fernet_decrypt(key.substr(0, 43), *token));  // malformed key
  EXPECT_FALSE(fernet_encrypt(key.substr(0, 43), plain, 1));
}

class KeyFileTest : public ::testing::Test {
 protected:
  test::TempDir data_, base_;
  // The paths are built from the two folders, so this member has to stay declared after them.
  KeyFilePaths paths_ = key_file_paths(data_.path(), base_.path());
};

TEST_F(KeyFileTest, FirstUseCreatesAnOwnerOnlyKeyAndKeepsIt) {
  const auto key = _get_secret_key(paths_);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 44u);
  EXPECT_EQ(read_file(paths_.primary), *key);
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat(paths_.primary.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  EXPECT_EQ(_get_secret_key(paths_), key);
  EXPECT_EQ(std::distance(fs::directory_iterator(data_.path()), fs::directory_iterator()), 1);  // no temp file left
}

TEST_F(KeyFileTest, ProgramFolderKeyIsUsedWhenTheDataFolderHasNone) {
  const std::string key = generate_fernet_key();
  write_file(paths_.alternative, key + "\n");
  EXPECT_EQ(_get_secret_key(paths_), key);
  EXPECT_FALSE(fs::exists(paths_.primary));
}

TEST_F(KeyFileTest, ShortKeyIsReplacedAndOldCopiesReadAsEmpty) {
  const std::string old_key = generate_fernet_key();
  write_file(paths_.primary, old_key);
  const std::string copy = encrypt_sensitive_string("geheim", paths_);
  ASSERT_TRUE(copy.starts_with("enc:"));
  EXPECT_EQ(decrypt_sensitive_string(copy, paths_), "geheim");

  write_file(paths_.primary, old_key.substr(0, 43));
  const auto new_key = _get_secret_key(paths_);
  ASSERT_TRUE(new_key);
  EXPECT_NE(*new_key, old_key);
  EXPECT_EQ(decrypt_sensitive_string(copy, paths_), "");
}

TEST_F(KeyFileTest, FileWithoutAKeyGetsANewOne) {
  // The empty file was found by fuzzing: it counted as unreadable and left the
  // installation without a key for good.
  for (const std::string& content : {std::string(), std::string(" \n\t\n"), std::string("\xff\x00\x80", 3)}) {
    // The third content is built with its length of 3, because the zero byte would otherwise end
    // it after one character.
    write_file(paths_.primary, content);
    const auto key = _get_secret_key(paths_);
    ASSERT_TRUE(key) << testing::PrintToString(content);
    EXPECT_EQ(key->size(), 44u);
    EXPECT_EQ(read_file(paths_.primary), *key);
  }
}

TEST_F(KeyFileTest, UnreadableKeyFileIsLeftAloneAndGivesNoKey) {
  fs::create_directory(paths_.primary);  // exists, but cannot be read as a file
  EXPECT_FALSE(_get_secret_key(paths_));
  // The plain text is not handed back when there is no key; the caller gets an empty string.
  EXPECT_EQ(encrypt_sensitive_string("geheim", paths_), "");
  EXPECT_TRUE(fs::is_directory(paths_.primary));
}

TEST_F(KeyFileTest, CopiesOfEachForm) {
  clock::set_wall_seconds(1700000000.0);
  EXPECT_EQ(encrypt_sensitive_string("", paths_), "");
  EXPECT_EQ(decrypt_sensitive_string("", paths_), "");
  EXPECT_EQ(decrypt_sensitive_string("klartext", paths_), "klartext");  // legacy copy comes back as it is
  // The enc: prefix decides: with it, a token that cannot be decrypted gives an empty string,
  // while text without it passes through unchanged.
  EXPECT_EQ(decrypt_sensitive_string("enc:kaputt", paths_), "");

  const std::string copy = encrypt_sensitive_string("geheim", paths_);
  EXPECT_EQ(decrypt_sensitive_string(copy, paths_), "geheim");
  test::TempDir other;  // another installation with its own key
  EXPECT_EQ(decrypt_sensitive_string(copy, key_file_paths(other.path(), other.path())), "");
  // The fixed time would otherwise outlast this test. The checks above are all EXPECT, which do
  // not leave the test early, so this line is reached when one fails.
  clock::set_wall_seconds(std::nullopt);
}
