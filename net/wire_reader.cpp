/*
 * Two recursive-descent passes over wire text share one cursor: Reader builds a Message, while
 * FormCheck decides whether the bytes are already what the writer would produce. Both choose a
 * branch from the first byte of a value, move p_ forward and pass failure up as false without
 * rewinding, so after a false the position means nothing. Each limits its recursion by counting
 * depth against MAX_NESTING. The two public functions make a fresh object per call, so no state
 * passes from one text to the next.
 */
#include "net/wire_reader.h"

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/utf8.h"

namespace wt {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The failure value is negative so that hex4 can test for it before the digit is shifted into an
// unsigned number.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A position in a line, for the reader and the form check.
class Cursor {
 protected:
  // Only two pointers are kept, so the text must outlive the cursor.
  explicit Cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Moves only on a match, so callers can use it to try for an optional character.
  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // The length is compared first, so the view never reaches past end_. What follows the word is
  // not looked at: in "truex" the x is left over and the caller declines it.
  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  const char* p_;
  const char* end_;
};

// Every step returns false to decline; nothing it built is used then.
class Reader : Cursor {
 public:
  explicit Reader(std::string_view text) : Cursor(text) {}

  // Text left over after the value declines the line: "1 2" stops at the 2.
  bool whole(Message& out) {
    skip_space();
    if (!value(out)) return false;
    skip_space();
    return p_ == end_;
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool value(Message& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out);
      case '[': return array(out);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      // The value is set before the word is checked. That is harmless, as a false result makes
      // read_plain_json drop the whole Message.
      case 't': out = true; return word("true");
      case 'f': out = false; return word("false");
      case 'n': out = nullptr; return word("null");
      // Any other byte lands here, and number() declines it unless it is a digit or a minus.
      default: return number(out);
    }
  }

  bool object(Message& out) {
    ++p_;  // '{'
    // Raised here and lowered on every return path, so siblings do not add up, only containers
    // inside each other.
    const Level level(depth_);
    if (depth_ > MAX_NESTING) return false;
    out = Message::object();
    skip_space();
    if (take('}')) return true;
    for (;;) {
      std::string key;
      skip_space();
      // After a comma a key must follow, so the closing brace in {"a":1,} is declined here.
      if (!string(key)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      Message member;
      if (!value(member)) return false;
      out[key] = std::move(member);  // a repeated key keeps its first place and its last value
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool array(Message& out) {
    ++p_;  // '['
    const Level level(depth_);
    if (depth_ > MAX_NESTING) return false;
    out = Message::array();
    // Elements are parsed in place. A nested value() writes only into its own element, so items
    // does not grow while the reference from back() is in use.
    auto& items = out.get_ref<Message::array_t&>();
    skip_space();
    if (take(']')) return true;
    for (;;) {
      skip_space();
      items.emplace_back();
      if (!value(items.back())) return false;
      skip_space();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  // Appends plain stretches in one go and decodes escapes one at a time. It adds to what out
  // holds, so callers pass an empty string.
  bool string(std::string& out) {
    if (!take('"')) return false;
    for (;;) {
      const char* run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80) {
        ++p_;
      }
      out.append(run, p_);
      if (p_ == end_) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\') return false;  // a control character or a byte beyond ASCII
      // The text may end right after the backslash; this test makes the read in the switch below
      // valid.
      if (++p_ == end_) return false;
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code_point = 0;
          // A low half with no high half before it stands for no character, so it is declined.
          if (!hex4(code_point) || (code_point >= 0xDC00 && code_point <= 0xDFFF)) return false;
          if (code_point >= 0xD800 && code_point <= 0xDBFF) {  // the high half of a pair
            unsigned low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
          }
          utf8::append(out, code_point);
          break;
        }
        default: return false;
      }
    }
  }

  // The length is tested once up front, so the loop needs no end check. "00e9" builds up as 0, 0,
  // 0xE, 0xE9.
  bool hex4(unsigned& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(*p_++);
      if (digit < 0) return false;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    return true;
  }

  bool digits() {
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return true;
  }

  // Walks the JSON grammar first and converts the span afterwards, because from_chars alone would
  // also take forms JSON forbids, such as "inf" or "01".
  bool number(Message& out) {
    const char* start = p_;
    const bool negative = take('-');
    if (take('0')) {
      // a lone zero: no more digits may follow
    } else if (!digits()) {
      return false;
    }
    bool is_float = false;
    if (take('.')) {
      if (!digits()) return false;
      is_float = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      is_float = true;
    }
    if (is_float) {
      double number = 0.0;
      const auto [end, error] = std::from_chars(start, p_, number);
      // A value outside the double range comes back as an error, so it is declined, not rounded to
      // infinity.
      if (error != std::errc{} || end != p_) return false;
      out = number;
    } else if (negative) {
      std::int64_t number = 0;
      const auto [end, error] = std::from_chars(start, p_, number);
      if (error != std::errc{} || end != p_) return false;
      out = number;
    } else {
      // Without a minus the full unsigned range is open: 18446744073709551615 is taken, one more
      // is declined.
      std::uint64_t number = 0;
      const auto [end, error] = std::from_chars(start, p_, number);
      if (error != std::errc{} || end != p_) return false;
      out = number;
    }
    return true;
  }

  // Counts one nesting level for as long as it lives.
  struct Level {
    explicit Level(int& depth) : depth_(++depth) {}
    ~Level() { --depth_; }
    // A copy would lower the count a second time when it is destroyed.
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    int& depth_;
  };

  int depth_ = 0;
};

// The writer's form, checked without building anything (see is_wire_form).
class FormCheck : Cursor {
 public:
  explicit FormCheck(std::string_view text) : Cursor(text) {}

  // No white space is skipped, so a leading blank or a trailing newline already gives false.
  bool whole() { return value() && p_ == end_; }

 private:
  // Returns true so that a closing bracket can end its method in one statement. Only success
  // lowers the count; a failure ends the whole check, so the count no longer matters then.
  bool leave() {
    --depth_;
    return true;
  }

  bool value() {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object();
      case '[': return array();
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  bool object() {
    ++p_;  // '{'
    if (++depth_ > MAX_NESTING) return false;
    if (take('}')) return leave();
    // A repeated key would be written once; texts in this form spell each
    // key one way only, so comparing the bytes compares the keys.
    std::string_view keys[MAX_FORM_KEYS];
    for (std::size_t count = 0;; ++count) {
      const char* key_start = p_;
      // The count is tested before the key is read, so a 33rd key ends the check before it could
      // be stored past the end of keys.
      if (count == MAX_FORM_KEYS || !string()) return false;
      // The view includes both quotes and points into the text, so nothing is copied.
      const std::string_view key(key_start, static_cast<std::size_t>(p_ - key_start));
      for (std::size_t i = 0; i < count; ++i) {
        if (keys[i] == key) return false;
      }
      keys[count] = key;
      if (!word(": ") || !value()) return false;
      if (take('}')) return leave();
      if (!word(", ")) return false;
    }
  }

  bool array() {
    ++p_;  // '['
    if (++depth_ > MAX_NESTING) return false;
    if (take(']')) return leave();
    for (;;) {
      if (!value()) return false;
      if (take(']')) return leave();
      if (!word(", ")) return false;
    }
  }

  bool string() {
    if (!take('"')) return false;
    for (;;) {
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x7F) {
        ++p_;
      }
      if (p_ == end_) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\') return false;  // a raw control character, DEL or a byte beyond ASCII
      if (++p_ == end_) return false;
      switch (*p_++) {
        case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': if (!escaped_code_point()) return false; break;
        default: return false;  // "\/" among them: the writer leaves '/' as it is
      }
    }
  }

  // After "\u": what the writer escapes so, in lower-case hex.
  bool escaped_code_point() {
    unsigned code = 0;
    if (!lower_hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {  // only as a whole pair
      unsigned low = 0;
      return word("\\u") && lower_hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
    }
    const bool short_escape = code == '\b' || code == '\f' || code == '\n' || code == '\r' || code == '\t';
    return (code < 0x20 && !short_escape) || code >= 0x7F;
  }

  bool lower_hex4(unsigned& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
      const char c = *p_;
      const int digit = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    return true;
  }

  // Returns how many digits were passed, 0 for none, since number() decides by these lengths.
  int digits() {
    const char* start = p_;
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return static_cast<int>(p_ - start);
  }

  bool number() {
    const char* start = p_;
    const bool negative = take('-');
    // A leading zero counts as the whole part by itself, so in "07" the 7 is left over and the
    // caller refuses it.
    const int whole = take('0') ? 1 : digits();
    if (whole == 0) return false;
    int places = 0;
    if (take('.') && (places = digits()) == 0) return false;
    const bool exponent = p_ != end_ && (*p_ == 'e' || *p_ == 'E');
    if (exponent) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (digits() == 0) return false;
    }
    // At least one digit was read by now, so start[1] exists whenever there was a minus.
    if (places == 0 && !exponent) {
      // "-0" reads as the integer 0, written "0"; up to 18 digits fit 64 bits.
      return whole <= 18 && !(negative && start[1] == '0');
    }
    // The snapshot's rounded numbers: up to 9 whole digits and 3 places, the
    // last place not 0 unless it is the only one. Such a text is the fewest
    // places that read back as its value (below 1e9 steps of 0.001 span many
    // doubles), which is what the writer puts out.
    if (!exponent && whole <= 9 && places <= 3 && (places == 1 || p_[-1] != '0')) return true;
    // Other floats, such as 1e2 or 1.50 with its final 0, are settled by converting them and
    // writing them again.
    double number = 0.0;
    const auto [end, error] = std::from_chars(start, p_, number);
    if (error != std::errc{} || end != p_) return false;
    // Kept as a member so that its memory serves all the long floats of one text.
    written_.clear();
    wire::append_float(written_, number);
    return written_ == std::string_view(start, static_cast<std::size_t>(p_ - start));
  }

  int depth_ = 0;
  std::string written_;
};

}  // namespace

bool is_wire_form(std::string_view text) { return FormCheck(text).whole(); }

std::optional<Message> read_plain_json(std::string_view text) {
  // Filled locally, so a caller never sees the half-built value of a declined text.
  Message value;
  if (!Reader(text).whole(value)) return std::nullopt;
  return value;
}

}  // namespace wt
