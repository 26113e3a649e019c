#include "net/protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/utf8.h"
#include "net/wire_reader.h"

namespace wt {
namespace {

void append_hex4(std::string& out, unsigned value) {
  static constexpr char digits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

bool is_plain_ascii(unsigned char b) { return b >= 0x20 && b < 0x7F && b != '"' && b != '\\'; }

void write_text(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t run_start = i;
    while (i < s.size() && is_plain_ascii(static_cast<unsigned char>(s[i]))) ++i;
    out.append(s, run_start, i - run_start);
    if (i == s.size()) break;
    const utf8::CodePoint c = utf8::decode(s, i);
    if (c.size == 0) {  // a broken byte: dropped, as readers would drop it
      ++i;
      continue;
    }
    i += c.size;
    const char32_t cp = c.code;
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (cp > 0xFFFF) {
          const char32_t v = cp - 0x10000;
          append_hex4(out, 0xD800 + static_cast<unsigned>(v >> 10));
          append_hex4(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
          append_hex4(out, static_cast<unsigned>(cp));
        }
    }
  }
  out += '"';
}

// The quick case of write_float: a value that is exactly what some decimal with
// at most three places reads as (the snapshot's coordinates, angles and squash
// factors are rounded so), below 1e9. Division of two exact doubles rounds
// correctly, so n / 10^k == value means the text "n / 10^k" reads back as value;
// the fewest places that do are the shortest text, and below 1e9 one step of
// 10^-3 spans many doubles, so no other text of that length reads back.
bool write_few_places(std::string& out, double value) {
  static constexpr double SCALES[] = {1.0, 10.0, 100.0, 1000.0};
  if (!(std::fabs(value) < 1e9)) return false;
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return true;
  }
  for (int places = 0; places < 4; ++places) {
    const double scaled = std::round(value * SCALES[places]);
    if (scaled / SCALES[places] != value) continue;
    auto n = static_cast<long long>(std::fabs(scaled));
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    if (places == 0) *--p = '0';
    for (int i = 0; i < places; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
    *--p = '.';
    do {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    if (value < 0) *--p = '-';
    out.append(p, end);
    return true;
  }
  return false;
}

// Shortest text that reads back as the same double, laid out like the usual
// "repr" of a float: fixed notation for decimal exponents -4 to 15, always with a
// fraction ("15.0"), else scientific with a two-digit exponent ("1e-07").
void write_float(std::string& out, double value) {
  if (!std::isfinite(value)) {  // never sent by the game; readers refuse it anyway
    out += "null";
    return;
  }
  if (write_few_places(out, value)) return;
  char sci[32];  // "-d.dddddddddddddddde-308"
  const char* sci_end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  const char* e = std::find(static_cast<const char*>(sci), sci_end, 'e');
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), sci_end, exponent);

  char text[48];
  char* p = text;
  const char* m = sci;
  if (*m == '-') *p++ = *m++;
  char digits[20] = {};  // the significant digits without the point
  int count = 0;
  for (; m != e; ++m) {
    if (*m != '.') digits[count++] = *m;
  }
  if (exponent >= -4 && exponent < 16) {
    const int whole = exponent + 1;  // digits before the point
    if (whole <= 0) {
      *p++ = '0';
      *p++ = '.';
      for (int i = whole; i < 0; ++i) *p++ = '0';
      for (int i = 0; i < count; ++i) *p++ = digits[i];
    } else {
      for (int i = 0; i < whole; ++i) *p++ = i < count ? digits[i] : '0';
      *p++ = '.';
      if (count <= whole) *p++ = '0';
      for (int i = whole; i < count; ++i) *p++ = digits[i];
    }
  } else {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      for (int i = 1; i < count; ++i) *p++ = digits[i];
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) *p++ = '0';
    p = std::to_chars(p, text + sizeof text, magnitude).ptr;
  }
  out.append(text, p);
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void append_value(std::string& out, const Message& value) {
  switch (value.type()) {
    case Message::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ", ";
        first = false;
        write_text(out, key);
        out += ": ";
        append_value(out, member);
      }
      out += '}';
      break;
    }
    case Message::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ", ";
        first = false;
        append_value(out, element);
      }
      out += ']';
      break;
    }
    case Message::value_t::string: write_text(out, value.get_ref<const std::string&>()); break;
    case Message::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Message::value_t::number_integer: append_integer(out, value.get<std::int64_t>()); break;
    case Message::value_t::number_unsigned: append_integer(out, value.get<std::uint64_t>()); break;
    case Message::value_t::number_float: write_float(out, value.get<double>()); break;
    default: out += "null"; break;
  }
}

// Deepest bracket nesting outside strings; stops counting once over the limit.
int nesting_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > MAX_NESTING) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// A line of JSON white space only (space, tab, carriage return, line feed; and
// vertical tab and form feed, which no JSON text holds either).
bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

}  // namespace

std::string to_wire_json(const Message& value) {
  std::string out;
  out.reserve(4096);  // a 60-piece snapshot is about 2.6 KB
  append_value(out, value);
  return out;
}

std::string encode_line(const Message& message) {
  std::string line = to_wire_json(message);
  line += '\n';
  return line;
}

namespace wire {
void append_text(std::string& out, std::string_view utf8) { write_text(out, utf8); }
void append_float(std::string& out, double value) { write_float(out, value); }
void append_integer(std::string& out, long long value) { wt::append_integer(out, value); }
}  // namespace wire

std::optional<Message> parse_message(std::string_view text) {
  // Our own writers' lines take the quick reader, which keeps to the depth
  // limit and takes only ASCII, so neither check below could change them;
  // whatever it declines, the library's parser decides.
  if (std::optional<Message> quick = read_plain_json(text)) {
    if (!quick->is_object()) return std::nullopt;
    return quick;
  }
  std::string cleaned;
  if (!utf8::is_valid(text)) {
    cleaned = utf8::valid_only(text);
    text = cleaned;
  }
  if (nesting_depth(text) > MAX_NESTING) return std::nullopt;
  Message parsed = Message::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

bool LineFramer::feed(std::string_view bytes, const Handler& handler) {
  return feed_lines(bytes, [&handler](std::string_view line) {
    if (std::optional<Message> message = parse_message(line)) handler(std::move(*message));
  });
}

bool LineFramer::feed_lines(std::string_view bytes, const LineHandler& handler) {
  buffer_.append(bytes);
  if (buffer_.size() > MAX_BUFFERED_BYTES) return false;
  std::size_t start = 0;
  for (std::size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line(buffer_.data() + start, end - start);
    if (is_blank(line)) continue;
    try {
      handler(line);
    } catch (const std::exception&) {
      // A line whose handling fails is dropped; the connection goes on.
    }
  }
  buffer_.erase(0, start);
  return true;
}

std::string message_type(const Message& message) {
  if (!message.is_object()) return {};
  const auto it = message.find("type");
  if (it == message.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

Message typed_message(std::string_view type) {
  Message message = Message::object();
  message["type"] = type;
  return message;
}

const Message* find_member(const Message& message, const char* name) {
  if (!message.is_object()) return nullptr;
  const auto it = message.find(name);
  return it == message.end() ? nullptr : &*it;
}

std::optional<double> as_number(const Message& value) {
  double number = 0.0;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    const std::string trimmed = utf8::trim(value.get_ref<const std::string&>());
    std::string_view text = trimmed;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<int> parse_port(std::string_view digits) {
  const std::string trimmed = utf8::trim(digits);
  const std::string_view text = trimmed;
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || text.front() == '-' || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

std::optional<int> as_port(const Message& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u < 1 || u > 65535) return std::nullopt;
      return static_cast<int>(u);
    }
    const auto i = value.get<std::int64_t>();
    if (i < 1 || i > 65535) return std::nullopt;
    return static_cast<int>(i);
  }
  if (value.is_string()) return parse_port(value.get_ref<const std::string&>());
  return std::nullopt;
}

bool truth_value(const Message& value) {
  switch (value.type()) {
    case Message::value_t::null: return false;
    case Message::value_t::boolean: return value.get<bool>();
    case Message::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case Message::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    case Message::value_t::number_float: return value.get<double>() != 0.0;
    case Message::value_t::string: return !value.get_ref<const std::string&>().empty();
    case Message::value_t::array:
    case Message::value_t::object: return !value.empty();
    default: return false;
  }
}

std::string clean_text(std::string_view text, std::size_t count) {
  return utf8::cut(utf8::trim(utf8::without_controls(text)), count);
}

std::string to_upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace wt
