// Password checks against stored hash texts: a database row can hold anything.
// Input: three fields separated by line feeds: the stored hash, the salt
// column, the password (the rest).
// Properties: an upgrade is only asked for with a match; the check never
// accepts an empty password.
// Current-form hashes with more than MAX_FUZZ_ITERATIONS rounds are skipped:
// the count is within the readers' limit up to ten million, and every round
// costs time, not coverage.
#include <charconv>

#include "data/crypto.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::int64_t MAX_FUZZ_ITERATIONS = 1000;

// The round count as verify_password reads it: after the last ':' before the first '$'.
bool too_many_rounds(std::string_view stored) {
  if (!stored.starts_with("pbkdf2:sha256:")) return false;
  const std::string_view method = stored.substr(0, stored.find('$'));
  const std::string_view count = method.substr(method.rfind(':') + 1);
  std::int64_t rounds = 0;
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), rounds);
  return error == std::errc::result_out_of_range || (error == std::errc{} && rounds > MAX_FUZZ_ITERATIONS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wt::fuzz::check;
  const auto [stored, salt, password] = wt::fuzz::fields<3>(wt::fuzz::as_text(data, size));
  if (too_many_rounds(stored)) return -1;  // not kept in the corpus
  const wt::PasswordCheck result = wt::verify_password(stored, salt, password);
  check(!result.needs_upgrade || result.is_valid, "an upgrade comes only with a match");
  check(!result.is_valid || !password.empty(), "an empty password never matches");
  return 0;
}
