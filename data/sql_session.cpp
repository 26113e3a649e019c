/*
 * Reads a stored value as the type the caller asks for, whatever kind the database delivered; what
 * cannot be converted becomes 0 or empty text instead of an error. Integer readings of real
 * numbers pass through one range-limiting helper, so no cast can overflow. The last function turns
 * the outcome of beginning a transaction into either a usable session or an error text.
 */
#include "data/sql_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace wt {

namespace {

// Cuts toward zero, so -2.7 gives -2. The largest int64 has no exact double and hi rounds up to
// 2^63, so the test needs >=: a v equal to hi would overflow the cast.
std::int64_t saturated(double v) {
  if (!std::isfinite(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  if (v <= lo) return std::numeric_limits<std::int64_t>::min();
  if (v >= hi) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v);
}

// Reads the longest leading number: "12.5m" gives 12.5, while leading white space or a plus sign
// gives 0.
double parse_real(const std::string& text) {
  double v = 0.0;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), last, v);
  return ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

}  // namespace

std::int64_t SqlValue::as_int() const {
  switch (kind_) {
    case Kind::Integer:
      return int_;
    case Kind::Real:
      return saturated(real_);
    case Kind::Text: {
      std::int64_t v = 0;
      const char* last = text_.data() + text_.size();
      auto [ptr, ec] = std::from_chars(text_.data(), last, v);
      // Only a text that is an integer to its end counts here. "12.7" stops at the point and is
      // read again as a real, giving 12; digits beyond int64 also go that way and end at the
      // limit.
      if (ec == std::errc() && ptr == last) return v;
      return saturated(parse_real(text_));
    }
    case Kind::Null:
      break;
  }
  return 0;
}

int SqlValue::as_int32() const {
  return static_cast<int>(std::clamp<std::int64_t>(as_int(), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

double SqlValue::as_real() const {
  switch (kind_) {
    case Kind::Integer:
      return static_cast<double>(int_);
    case Kind::Real:
      return std::isfinite(real_) ? real_ : 0.0;
    case Kind::Text:
      return parse_real(text_);
    case Kind::Null:
      break;
  }
  return 0.0;
}

std::string SqlValue::as_text() const {
  switch (kind_) {
    case Kind::Integer:
      return std::to_string(int_);
    case Kind::Real: {
      char buf[32];
      auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, real_);
      return ec == std::errc() ? std::string(buf, ptr) : std::string();
    }
    case Kind::Text:
      return text_;
    case Kind::Null:
      break;
  }
  return {};
}

SessionOpen session_if_begun(std::unique_ptr<SqlSession> session, const SqlResult& begun) {
  SessionOpen out;
  if (begun.ok) {
    // On failure the session is not handed on and dies with the parameter, which closes what it
    // owns.
    out.session = std::move(session);
  } else {
    out.error = begun.error;
  }
  return out;
}

}  // namespace wt
