// Line framing and the wire JSON text.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "net/messages.h"
#include "net/protocol.h"
#include "net/snapshot.h"
#include "net/wire_reader.h"
#include "support/net_scenes.h"

namespace wt {
namespace {

// Tests the path of a message between bytes and values in both directions. LineFramer collects
// received chunks, cuts them at line feeds and hands parsed objects to a callback, while its
// return value tells whether the connection may go on. The writer tests pin exact bytes, escapes
// and the shortest float text. The quick reader and the wire form check are then held against the
// general reader and the writer, so that a shortcut can never give another result. The last tests
// cover the small converters for single members and names.
std::vector<std::string> feed_all(LineFramer& framer, const std::vector<std::string>& chunks, bool* ok = nullptr) {
  std::vector<std::string> types;
  bool all_ok = true;
  for (const std::string& chunk : chunks) {
    // feed stands left of && so that it runs for every chunk; the other way round, one refusal
    // would skip all later chunks.
    all_ok = framer.feed(chunk, [&](Message&& m) { types.push_back(message_type(m)); }) && all_ok;
  }
  if (ok != nullptr) *ok = all_ok;
  return types;
}

struct FramingCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> expected_types;
  // Bytes still waiting for their line feed after the last chunk. The unfinished tail {"ty in the
  // last row leaves 4.
  std::size_t expected_buffered = 0;
};

TEST(LineFraming, CutsTheStreamIntoMessages) {
  // The brackets alone go one level past the limit, and the object around them adds another. The
  // line is valid JSON, so it is its depth that gets it dropped.
  const std::string deep = std::string(MAX_NESTING + 1, '[') + std::string(MAX_NESTING + 1, ']');
  const std::vector<FramingCase> cases = {
      {"split across reads", {"{\"type\": \"A\", \"x\"", ": 1}", "\n"}, {"A"}},
      {"several in one read", {"{\"type\":\"A\"}\n{\"type\":\"B\"}\n{\"type\":\"C\"}\n"}, {"A", "B", "C"}},
      {"blank and space-only lines", {"\n   \n\t \r\n{\"type\":\"A\"}\n\n"}, {"A"}},
      {"bad JSON then a good line", {"{nope\n{\"type\":\"B\"}\n"}, {"B"}},
      {"non-objects dropped", {"[1, 2]\n42\n\"text\"\n{\"type\":\"C\"}\n"}, {"C"}},
      {"carriage return before the feed", {"{\"type\":\"A\"}\r\n"}, {"A"}},
      {"invalid UTF-8 bytes dropped", {"{\"type\":\"A\xff\xfe\xc3\"}\n"}, {"A"}},
      {"nesting beyond the limit dropped", {"{\"type\":\"A\", \"x\": " + deep + "}\n{\"type\":\"B\"}\n"}, {"B"}},
      {"incomplete tail is kept", {"{\"type\":\"A\"}\n{\"ty"}, {"A"}, 4},
  };
  for (const FramingCase& c : cases) {
    // A new framer for each row keeps a leftover tail from joining the next row's first line.
    LineFramer framer;
    bool ok = false;
    EXPECT_EQ(feed_all(framer, c.chunks, &ok), c.expected_types) << c.name;
    // A line that is dropped does not end the connection: feed reports failure for too much
    // buffered data, not for bad content.
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(framer.buffered(), c.expected_buffered) << c.name;
  }
}

TEST(LineFraming, OverTheBufferLimitAsksToClose) {
  LineFramer framer;
  const auto ignore = [](Message&&) {};
  // No line feed arrives, so all of it stays buffered. The limit itself is still allowed, and the
  // single byte after it is refused.
  EXPECT_TRUE(framer.feed(std::string(MAX_BUFFERED_BYTES, 'x'), ignore));  // exactly at the limit
  EXPECT_FALSE(framer.feed("x", ignore));

  // A long line that ends in time is fine.
  LineFramer long_line;
  std::vector<std::string> names;
  Message big = Message::object();
  big["type"] = "BIG";
  big["pad"] = std::string(60000, 'p');
  const std::string line = encode_line(big);
  for (std::size_t at = 0; at < line.size(); at += RECV_CHUNK_BYTES) {
    // Fed in pieces of the size a receive delivers, so the line has to be put together across many
    // calls.
    ASSERT_TRUE(long_line.feed(std::string_view(line).substr(at, RECV_CHUNK_BYTES),
                               [&](Message&& m) { names.push_back(message_type(m)); }));
  }
  EXPECT_EQ(names, std::vector<std::string>{"BIG"});
}

// MAX_LINE_BYTES is exact: at the worst cut (the line but its feed ends a
// received chunk, and a full chunk follows) one byte more is refused.
TEST(LineFraming, LinesUpToTheLineLimitAreTakenHoweverTheStreamIsCut) {
  for (const std::size_t length : {MAX_LINE_BYTES, MAX_LINE_BYTES + 1}) {
    // The tail includes the line feed, so length counts it too.
    const std::string head = R"({"type": "BIG", "pad": ")", tail = "\"}\n";
    const std::string line = head + std::string(length - head.size() - tail.size(), 'p') + tail;
    // Filler bytes needed so that the line without its feed ends exactly at a chunk border. With
    // chunks of 10 and a length of 24, 23 % 10 is 3, so lead is 7 and 7 + 23 = 30. The outer
    // remainder turns a full chunk of filler into none.
    const std::size_t lead = (RECV_CHUNK_BYTES - (length - 1) % RECV_CHUNK_BYTES) % RECV_CHUNK_BYTES;
    // The filler is a blank line, which yields no message. Without the test for zero, lead - 1
    // would wrap to a huge count. After the line, its own feed, RECV_CHUNK_BYTES - 2 spaces and
    // another feed make exactly one full chunk.
    const std::string stream = (lead > 0 ? std::string(lead - 1, ' ') + "\n" : std::string()) + line +
                               std::string(RECV_CHUNK_BYTES - 2, ' ') + "\n" + R"({"type": "AFTER"})" + "\n";
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < stream.size(); at += RECV_CHUNK_BYTES) {
      chunks.push_back(stream.substr(at, RECV_CHUNK_BYTES));
    }
    LineFramer framer;
    bool ok = false;
    const std::vector<std::string> types = feed_all(framer, chunks, &ok);
    // The types are compared just for the accepted length, since a refused stream makes no promise
    // about what was delivered before.
    EXPECT_EQ(ok, length == MAX_LINE_BYTES) << length;
    if (ok) {
      EXPECT_EQ(types, (std::vector<std::string>{"BIG", "AFTER"}));
    }
  }
}

TEST(LineFraming, AFailingHandlerCostsOnlyItsLine) {
  LineFramer framer;
  std::vector<std::string> handled;
  // The exception for A must not leave feed: the call still returns true, and B from the same
  // chunk is handled.
  const bool ok = framer.feed("{\"type\":\"A\"}\n{\"type\":\"B\"}\n", [&](Message&& m) {
    if (message_type(m) == "A") throw std::runtime_error("handler failed");
    handled.push_back(message_type(m));
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(handled, std::vector<std::string>{"B"});
}

TEST(WireText, KnownMessageHasExactBytes) {
  RoomSettings settings;
  // The literal is split because a hex escape takes in all hex digits that follow, and the c of
  // "ckerei" is one. The other settings keep their defaults, so a changed default shows up in the
  // bytes below.
  settings.server_name = "B\xc3\xa4" "ckerei \xf0\x9f\x8f\xb0";  // "Bäckerei 🏰"
  // Pins member order, the spaces after commas and colons, and the closing line feed. Characters
  // beyond U+FFFF become two escapes: U+1F3F0 less 0x10000 is 0xF3F0, whose upper and lower ten
  // bits give d83c and dff0.
  EXPECT_EQ(encode_line(make_welcome(1, settings, 4242)),
            "{\"type\": \"WELCOME\", \"player_id\": 1, \"server_name\": \"B\\u00e4ckerei \\ud83c\\udff0\", "
            "\"seed\": 4242, \"mode\": \"RACE\", \"target_height\": 15.0, \"drop_seconds\": 10.0}\n");
  EXPECT_EQ(encode_line(make_lobby_state(settings, {{"Anna", true}, {"Ben", false}})),
            "{\"type\": \"LOBBY_STATE\", \"server_name\": \"B\\u00e4ckerei \\ud83c\\udff0\", "
            "\"players\": [\"Anna\", \"Ben\"], \"ready\": [true, false], \"mode\": \"RACE\", "
            "\"target_height\": 15.0, \"drop_seconds\": 10.0, \"full\": true}\n");
}

TEST(WireText, EscapesAndNumbers) {
  // Floats keep a point or an exponent, so 15.0 stays distinct from the integer 5 style. Plain
  // notation runs up to 1e15 and changes to an exponent at 1e16. NaN has no JSON form and goes out
  // as null.
  const std::vector<std::pair<Message, std::string>> cases = {
      {"quote \" backslash \\ newline \n tab \t", R"("quote \" backslash \\ newline \n tab \t")"},
      {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
      {"\xe2\x82\xac", R"("\u20ac")"},
      {15.0, "15.0"},
      {0.1, "0.1"},
      {-0.5, "-0.5"},
      {0.0001, "0.0001"},
      {1e-07, "1e-07"},
      {100000.0, "100000.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {-0.0, "-0.0"},
      {123.456, "123.456"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {5, "5"},
      {-3, "-3"},
      {Message::array(), "[]"},
      {Message::object(), "{}"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(to_wire_json(value), expected) << expected;
}

TEST(WireText, NamesWithUmlautsAndEmojiRoundTripAsAscii) {
  const std::string name = "J\xc3\xb6rg \xf0\x9f\x8f\xb0 \xc3\x9f";  // "Jörg 🏰 ß"
  const std::string line = encode_line(make_set_name(name));
  // The cast matters: where char is signed, a byte from 0x80 up would be negative and pass the
  // comparison.
  for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  LineFramer framer;
  std::string received;
  framer.feed(line, [&](Message&& m) { received = m["name"].get<std::string>(); });
  EXPECT_EQ(received, name);
}

// Significant digits of a float text ("-0.0120" -> "12", "1.5e-07" -> "15").
std::string significant_digits(std::string_view text) {
  std::string digits;
  // Stops at the exponent, whose digits do not count. Without one, find_first_of gives npos and
  // substr takes the whole text.
  for (char c : text.substr(0, text.find_first_of("eE"))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // Zero has no significant digit, so it gets a fixed answer that makes "0.0" and "0e+00" equal.
  // It also keeps npos away from erase.
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  // For "-0.0120" the digits are 00120, then 120 without the leading zeros and 12 after this step.
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Every float goes out as the shortest text that reads back as itself: the
// values the snapshot rounds to a few places (the quick case) and any others.
TEST(WireText, FloatsAreTheShortestTextThatReadsBack) {
  // Includes the ends of the range, the smallest subnormal and the largest finite double, and both
  // borders of the plain notation.
  std::vector<double> values = {0.1, 0.3, -0.0, 0.0, 700.1, -12.3, 0.001, 0.0005, 1e-7, 123456789.123, 999999999.999,
                                1e9, 1e15, 1e16, 2.675, 1.005, 5e-324, 1.7976931348623157e308};
  std::uint64_t seed = 12345;
  // A fixed start and unsigned arithmetic, which wraps by definition, give the same values on
  // every run.
  const auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
  for (int i = 0; i < 20000; ++i) {
    // The shift leaves 44 bits, so the cast cannot turn negative. Odd rounds give values up to
    // about 1.76e10, even rounds negative ones down to about -1.76e6.
    const double raw = static_cast<double>(static_cast<std::int64_t>(next() >> 20)) / 1e3 * (i % 2 ? 1 : -1e-4);
    const double scale = std::pow(10.0, i % 4);
    values.push_back(std::round(raw * scale) / scale);  // as the snapshot rounds
    std::uint64_t bits = next();
    double any = 0.0;
    // Random bits reach every exponent, which scaled numbers would not. NaN and infinity are left
    // out because they have no float text to read back.
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double value : values) {
    std::string text;
    wire::append_float(text, value);
    double back = 0.0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    // Checking ptr as well makes sure that the whole text was a number, not just its beginning.
    ASSERT_TRUE(read.ec == std::errc{} && read.ptr == text.data() + text.size()) << text;
    // Compares bits because == would accept 0.0 for -0.0.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    char shortest[64];
    // Without a precision, to_chars gives the shortest digits that read back. Only digits are
    // compared, since the notation may differ: 15.0 and 1.5e+01 both reduce to 15.
    const char* end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    ASSERT_EQ(significant_digits(text), significant_digits(std::string_view(shortest, end - shortest))) << text;
    const bool fixed = std::abs(value) == 0.0 || (std::abs(value) >= 1e-4 && std::abs(value) < 1e16);
    EXPECT_EQ(text.find('e') == std::string::npos, fixed) << text;
    if (fixed) {
      // Without a point the text would read back as an integer, not a float.
      EXPECT_NE(text.find('.'), std::string::npos) << text;
    }
  }
}

// The quick reader either declines or reads exactly what the library reads:
// member order, repeated keys, number kinds (unsigned, signed, float) and the
// sign of zero included, which the CBOR form of a value shows.
TEST(QuickReader, TakesWhatOurWritersWriteAndReadsItAsTheLibraryDoes) {
  struct Case {
    std::string text;
    // False does not mean invalid JSON: raw UTF-8 and integers beyond 64 bits are valid too, but
    // are declined.
    bool taken;
  };
  const std::vector<Case> cases = {
      {encode_line(make_state_update(test::sample_tower_snapshot("Anna"))), true},
      {encode_line(make_state_update(test::sample_tower_snapshot("J\xc3\xb6rg \xf0\x9f\x8e\xb2", 3))), true},
      {R"({"type": "LOBBY_STATE", "players": ["A\u00e4\u20ac", "B\n\t\"\\\/"], "n": null, "ok": true})", true},
      {R"( {"a":1,"b":-1,"c":-0,"d":0.0,"e":-0.0,"f":1e-07,"g":1E+300,"h":18446744073709551615} )", true},
      {R"({"a": 1, "b": 2, "a": 3})", true},
      {R"({"deep": [[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]})", true},
      {R"({"deeper": [[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]})", false},
      {R"([1, 2])", true},
      {R"("text")", true},
      {R"({"big": 18446744073709551616})", false},
      {R"({"small": -9223372036854775809})", false},
      {R"({"huge": 1e999})", false},
      {R"({"pair": "\ud83c\udfb2", "upper": "\uD83C\uDFB2"})", true},
      {R"({"lone": "\ud83c"})", false},
      {R"({"lone": "\udfb2\ud83c"})", false},
      {R"({"half": "\ud83c\u0041"})", false},
      {"{\"raw\": \"\xc3\xa4\"}", false},
      {"\xef\xbb\xbf{}", false},
      {R"({"a": 01})", false},
      {R"({"a": 1.})", false},
      {R"({"a": .5})", false},
      {R"({"a": -})", false},
      {R"({"a": +1})", false},
      {R"({"a": 1e})", false},
      {R"({"a": tru})", false},
      {R"({"a": "\x"})", false},
      {R"({"a": "\u12"})", false},
      {"{\"a\": \"\x01\"}", false},
      {R"({"a": 1,})", false},
      {R"({"a" 1})", false},
      {R"({"a": 1} x)", false},
      {R"({"a": 1)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::optional<Message> quick = read_plain_json(c.text);
    EXPECT_EQ(quick.has_value(), c.taken) << c.text;
    // Must come before the library call, which throws on the rows that are not valid JSON.
    if (!quick) continue;
    const Message library = Message::parse(c.text);
    // Comparing the messages with == would not do, because the library treats 1 and 1.0 as equal.
    EXPECT_EQ(Message::to_cbor(*quick), Message::to_cbor(library)) << c.text;
  }
}

// The writer's form: a text is in it exactly when reading and writing it
// again gives the same bytes, which is what lets the server pass a line on as
// it came.
TEST(WireForm, TakesExactlyWhatWritesBackTheSame) {
  // Left open on purpose: one row closes it at exactly MAX_FORM_KEYS keys, another adds one key
  // more and must be refused.
  std::string many_keys = "{";
  for (std::size_t i = 0; i < MAX_FORM_KEYS; ++i) many_keys += (i == 0 ? "\"k" : ", \"k") + std::to_string(i) + "\": 0";
  struct Case {
    std::string text;
    bool in_form;
  };
  // A row can be valid JSON and still be refused: 1.50 would be written back as 1.5, and
  // 0.30000000000000005 reads as the double whose shortest text ends in 4.
  const std::vector<Case> cases = {
      {to_wire_json(make_state_update(test::sample_tower_snapshot("Anna"))), true},
      {to_wire_json(make_state_update(test::sample_tower_snapshot("J\xc3\xb6rg \xf0\x9f\x8e\xb2", 3))), true},
      {R"({"type": "LOBBY_STATE", "players": ["A\u00e4\u20ac", "B\n\t\"\\/\u007f\u0001"], "n": null, "ok": true})", true},
      {R"({"e": {}, "l": [], "t": false, "s": ""})", true},
      {R"({"a": 1, "b": -1, "c": 0, "d": 0.0, "e": -0.0, "f": 1e-07, "g": 1e+300, "h": 123456789012345678})", true},
      {R"({"a": 0.125, "b": -1234.5, "c": 999999999.999, "d": 0.30000000000000004, "e": 1234567890.5})", true},
      {R"({"a": 100000.0, "b": 1e+16, "c": 0.0001, "d": 1e-05})", true},
      {many_keys + "}", true},
      {R"({"deep": [[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]})", true},
      // White space other than the writer's.
      {R"({"a":1})", false},
      {R"({"a": 1,"b": 2})", false},
      {R"( {"a": 1})", false},
      {R"({"a": 1} )", false},
      {R"({ "a": 1})", false},
      {R"({"a": [1,2]})", false},
      {R"({"a": [ 1, 2]})", false},
      // Numbers the writer would put otherwise.
      {R"({"a": -0})", false},
      {R"({"a": 1.50})", false},
      {R"({"a": 15.00})", false},
      {R"({"a": 1e5})", false},
      {R"({"a": 1E+300})", false},
      {R"({"a": 1e300})", false},
      {R"({"a": 0.1e1})", false},
      {R"({"a": 1234567890.50})", false},
      {R"({"a": 1234567890123456789})", false},
      {R"({"a": 0.30000000000000005})", false},
      // Texts the writer would escape otherwise, or not at all.
      {R"({"a": "\/"})", false},
      {R"({"a": "\u0041"})", false},
      {R"({"a": "\u00E4"})", false},
      {R"({"a": "\u000a"})", false},
      {R"({"a": "\ud83c"})", false},
      {R"({"a": "\udfb2\ud83c"})", false},
      {"{\"a\": \"\x7f\"}", false},
      {"{\"a\": \"\xc3\xa4\"}", false},
      // Keys written once, few of them, and the nesting limit.
      {R"({"a": 1, "a": 2})", false},
      {R"({"a": {"b": 1, "b": 1}})", false},
      {many_keys + R"(, "one_more": 0})", false},
      {R"({"deeper": [[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]})", false},
      {"", false},
      {R"({"a": 1)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_wire_form(c.text), c.in_form) << c.text;
    if (!c.in_form) continue;
    // The check only answers yes or no, so its claim is proved here by actually reading and
    // writing the text.
    const std::optional<Message> read = parse_message(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(to_wire_json(*read), c.text);
  }
}

// Every one-byte change and every dropped byte of a state update line: what
// the check still takes must write back unchanged. Some changes (a digit for a
// digit) stay in the form, most do not.
TEST(WireForm, NoChangedLineIsTakenThatWritesBackOtherwise) {
  const std::string line = to_wire_json(make_state_update(test::sample_tower_snapshot("Anna \xc3\xa4", 4)));
  int taken = 0, refused = 0;
  const auto try_text = [&](const std::string& text) {
    if (!is_wire_form(text)) {
      ++refused;
      return;
    }
    ++taken;
    // Text in the form must also be taken by the quick reader. A failed assertion leaves just this
    // lambda, so the loops go on with the next change.
    const std::optional<Message> read = read_plain_json(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(to_wire_json(*read), text);
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Characters with a meaning in JSON are the likeliest to turn one valid text into another:
    // digits, signs, exponents, escapes, brackets and separators.
    for (char c : std::string_view(" 0159.-+eE\"\\u,:[]{}aA/\x7f")) {
      // The unchanged line would pass trivially and inflate the count of taken texts.
      if (c == line[i]) continue;
      std::string changed = line;
      changed[i] = c;
      try_text(changed);
    }
    try_text(line.substr(0, i) + line.substr(i + 1));
  }
  // Keeps the test from passing emptily: a check that refused everything would never reach the
  // comparison.
  EXPECT_GT(taken, 100);
  EXPECT_GT(refused, taken);
}

TEST(MemberReaders, NumbersPortsAndTruth) {
  // Text counts when all of it, apart from outer spaces, is a finite number, so "12abc" and "inf"
  // give nothing. Neither does true, although it could be converted to 1.
  const std::vector<std::pair<Message, std::optional<double>>> numbers = {
      {12, 12.0}, {12.5, 12.5}, {"12", 12.0}, {" 12.5 ", 12.5}, {"+5", 5.0}, {"abc", std::nullopt},
      {"12abc", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {true, std::nullopt},
      {nullptr, std::nullopt}, {Message::array({1}), std::nullopt},
  };
  for (const auto& [value, expected] : numbers) EXPECT_EQ(as_number(value), expected) << value.dump();

  // Ports run from 1 to 65535 and must be integers: 5555.0 is refused for its kind, not its value.
  const std::vector<std::pair<Message, std::optional<int>>> ports = {
      {5555, 5555}, {1, 1}, {65535, 65535}, {0, std::nullopt}, {65536, std::nullopt}, {-1, std::nullopt},
      {"6000", 6000}, {" 6000 ", 6000}, {"60a", std::nullopt}, {"-5", std::nullopt}, {5555.0, std::nullopt},
  };
  for (const auto& [value, expected] : ports) EXPECT_EQ(as_port(value), expected) << value.dump();

  // Text and arrays are judged by being empty or not, never by content, so "false" and [0] are
  // both true.
  const std::vector<std::pair<Message, bool>> truths = {
      {true, true}, {false, false}, {nullptr, false}, {0, false}, {2, true}, {0.0, false},
      {"", false}, {"false", true}, {Message::array(), false}, {Message::array({0}), true},
  };
  for (const auto& [value, expected] : truths) EXPECT_EQ(truth_value(value), expected) << value.dump();
}

TEST(MemberReaders, CleanTextCutsCodePointsNotBytes) {
  EXPECT_EQ(clean_text("  Anna \n ", 20), "Anna");
  // Control characters are removed, not replaced. The literal is split because B and C would
  // otherwise be read as part of the hex escapes.
  EXPECT_EQ(clean_text("A\x01" "B\x7f" "C", 20), "ABC");
  // Four letters of two bytes each: a limit of 3 keeps six bytes, where a byte limit would cut the
  // second letter in half.
  EXPECT_EQ(clean_text("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", 3), "\xc3\xa4\xc3\xb6\xc3\xbc");
  EXPECT_EQ(clean_text("\xf0\x9f\x8f\xb0x", 1), "\xf0\x9f\x8f\xb0");
  EXPECT_EQ(to_upper_ascii("wz-c0a8"), "WZ-C0A8");
}

}  // namespace
}  // namespace wt
