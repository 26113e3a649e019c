/*
 * Turns a recorded game into bytes and back, and refuses bytes that break a limit. While
 * recording, the input writer counts frames and emits a token only when something happens;
 * encode_replay then joins header, input and checksums and seals them with a hash. Reading runs
 * the other way: read_replay_file loads the bytes, decode_replay checks the hash, parses the
 * header and plays the whole input through a ReplayInputReader once before handing the file out.
 * Writer and reader each keep the held keys, the last pointer x and the view, starting from
 * matching values, because the stream stores changes; a token handled differently on one side
 * shifts the meaning of those after it.
 */
#include "core/replay_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/tetris_shapes.h"
#include "core/translation.h"
#include "core/utf8.h"

namespace wt {
namespace {

constexpr std::string_view MAGIC = "WTRP";
// Leaves room for the largest parts decode_replay accepts: 1 MiB of header, 32 MiB of input, and
// one 8-byte checksum per second of at most four hours.
constexpr std::size_t MAX_FILE_BYTES = 64u << 20;
constexpr std::size_t MAX_NAME_CHARS = 64;
// The writer clamps to this limit and the reader refuses anything beyond it, so lowering it would
// make existing recordings unreadable. The same goes for the window width and pointer limits
// below.
constexpr int MAX_ROTATE_STEPS = 8;
constexpr int MAX_WINDOW_WIDTH = 100'000;
constexpr int MAX_POINTER_X = 1'000'000;
constexpr double MAX_AIM = 1e6;

// These values are the bytes in the file, so a new token goes at the end and the order must stay.
// Counting starts at 1, which makes a zero byte an unknown token that stops the reader.
enum Token : std::uint8_t { ADVANCE = 1, HELD, NUDGE, ROTATE, DROP, POINTER, VIEW, AIM };

constexpr const char* BROKEN = tr_noop("Die Wiederholung ist beschädigt und kann nicht abgespielt werden.");

// Shifting the bytes out one by one, lowest first, gives the same file whatever the machine's own
// byte order.
void put_u16(std::string& out, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Seven bits per byte, lowest group first, with the top bit set while more follow: 300 becomes AC
// 02, since its low seven bits are 2C and the rest is 2.
void put_varint(std::string& out, std::uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
// Small changes in either direction stay short. The right shift gives all ones for a negative
// number: -1 becomes FFFFFFFE xor FFFFFFFF = 1, and 1 becomes 2 xor 0 = 2.
void put_zigzag(std::string& out, int v) {
  put_varint(out, (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31));
}
void put_double(std::string& out, double v) { put_u64(out, std::bit_cast<std::uint64_t>(v)); }

// Reads little-endian numbers from a byte range; any read past the end fails
// and every later read fails too.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  bool at_end() const { return pos_ >= data_.size(); }

  std::uint64_t le(std::size_t n) {
    // pos_ never passes the size, so the subtraction cannot wrap; comparing pos_ + n with the size
    // instead could overflow for a huge n.
    if (!ok_ || data_.size() - pos_ < n) return fail();
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += n;
    return v;
  }
  // The result points into the caller's data and lives no longer than it. On failure it is empty,
  // the same as a successful take of 0 bytes, so callers need ok() to tell them apart.
  std::string_view take(std::size_t n) {
    if (!ok_ || data_.size() - pos_ < n) return fail(), std::string_view{};
    const std::string_view out = data_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  std::uint32_t varint() {
    std::uint32_t v = 0;
    // Shifts 0 to 28 allow five bytes, enough for 32 bits. A fifth byte that still announces
    // another one ends the loop and fails the reader.
    for (int shift = 0; shift < 35; shift += 7) {
      const std::uint64_t b = le(1);
      if (!ok_) return 0;
      v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
    return static_cast<std::uint32_t>(fail());
  }
  int zigzag() {
    const std::uint32_t v = varint();
    // ~(v & 1) + 1 is all ones for an odd v and 0 for an even one: 1 gives 0 xor FFFFFFFF = -1, 2
    // gives 1 xor 0 = 1. A failed varint arrives as 0 and comes out as 0.
    return static_cast<int>((v >> 1) ^ (~(v & 1) + 1));
  }
  double real() { return std::bit_cast<double>(le(8)); }

 private:
  // Returns 0 so that a reading method can fail and return in one statement. Nothing sets ok_ back
  // to true, so a caller may read several values and check once, provided it uses none of them
  // before.
  std::uint64_t fail() {
    ok_ = false;
    return 0;
  }
  std::string_view data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Bit 0 is left and bit 1 is right, so both keys give 3, the largest value the reader accepts
// after HELD.
std::uint8_t held_bits(HeldKeys held) { return static_cast<std::uint8_t>((held.left ? 1 : 0) | (held.right ? 2 : 0)); }

// ---- header ----------------------------------------------------------------

std::string header_json(const ReplayHeader& h) {
  nlohmann::ordered_json j;
  j["game"] = h.game;
  j["build"] = h.build;
  j["player"] = h.player;
  j["recorded_at"] = h.recorded_at;
  j["prev_best_height"] = h.prev_best_height;
  j["drop_seconds"] = h.drop_seconds;
  j["start"] = {{"x_offset", h.start_x_offset}, {"rotation", h.start_rotation}, {"cooldown", h.start_cooldown}};
  j["pieces"] = h.pieces;
  j["frames"] = h.frames;
  j["result"] = {{"finished", h.result.finished},
                 {"score", h.result.score},
                 {"height", h.result.height},
                 {"pieces_placed", h.result.pieces_placed}};
  // With the replace handler, invalid UTF-8 in a name becomes a replacement character; the default
  // handler would throw and the recording could not be written.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Copies one member if it is there and has the right JSON type; false leaves the decision to the
// caller, who treats it as an error or keeps the default. A double also accepts a whole number,
// while an integer refuses 3.0.
template <typename T>
bool member(const nlohmann::json& j, const char* name, T& out) {
  const auto it = j.find(name);
  if (it == j.end()) return false;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) return false;
    out = it->get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
  } else if constexpr (std::is_same_v<T, double>) {
    if (!it->is_number()) return false;
    out = it->get<double>();
    if (!std::isfinite(out)) return false;
  } else {
    if (!it->is_number_integer() && !it->is_number_unsigned()) return false;
    const auto v = it->get<std::int64_t>();
    // The range is checked in 64 bits before the cast, so nothing is cut off in a narrower T.
    // Negative values stop here, which is why parse_header tests its integers only against upper
    // limits.
    if (v < 0 || v > std::int64_t{MAX_REPLAY_FRAMES} * 100) return false;
    out = static_cast<T>(v);
  }
  return true;
}

std::string clean(std::string_view text) { return utf8::cut(utf8::without_controls(text), MAX_NAME_CHARS); }

// Fills a header from the JSON text, or gives nothing if a required member is missing, has the
// wrong type or is out of range. Members not looked up here are ignored.
std::optional<ReplayHeader> parse_header(std::string_view text) {
  // With exceptions off, a syntax error comes back as a discarded value, which the next line
  // catches.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  ReplayHeader h;
  const auto result = j.find("result");
  if (!member(j, "game", h.game) || !member(j, "pieces", h.pieces) || !member(j, "frames", h.frames) ||
      !member(j, "prev_best_height", h.prev_best_height) || !member(j, "drop_seconds", h.drop_seconds) ||
      result == j.end() || !result->is_object()) {
    return std::nullopt;
  }
  const auto start = j.find("start");
  if (start == j.end() || !start->is_object() || !member(*start, "x_offset", h.start_x_offset) ||
      !member(*start, "rotation", h.start_rotation) || !member(*start, "cooldown", h.start_cooldown) ||
      std::abs(h.start_x_offset) > MAX_OFFSET || h.start_rotation > 3 || h.start_cooldown > DROP_COOLDOWN_FRAMES) {
    return std::nullopt;
  }
  ReplayResult& r = h.result;
  if (!member(*result, "finished", r.finished) || !member(*result, "score", r.score) ||
      !member(*result, "height", r.height) || !member(*result, "pieces_placed", r.pieces_placed)) {
    return std::nullopt;
  }
  if (h.frames > MAX_REPLAY_FRAMES || h.drop_seconds <= 0.0 || h.drop_seconds > 600.0) return std::nullopt;
  for (char c : h.pieces) {
    if (!is_shape_name(c)) return std::nullopt;
  }
  // These three only describe the recording, so the results are ignored on purpose: a missing or
  // mistyped one leaves the string empty and the replay still plays.
  member(j, "build", h.build);
  member(j, "player", h.player);
  member(j, "recorded_at", h.recorded_at);
  h.game = clean(h.game);
  h.build = clean(h.build);
  h.player = clean(h.player);
  h.recorded_at = clean(h.recorded_at);
  return h;
}

ReplayReadResult failure(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

// ---- hash ------------------------------------------------------------------

void Fnv1a::add(std::string_view bytes) {
  // The unsigned loop variable matters: a signed char of 0x80 or more would be sign-extended and
  // change the upper bits of the hash. Xor before multiply is what makes this FNV-1a.
  for (unsigned char c : bytes) {
    value ^= c;
    value *= 1099511628211ull;
  }
}

// Feeds the low byte first, so the hash equals that of the number's little-endian bytes on every
// machine.
void Fnv1a::add_u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    value ^= (v >> (8 * i)) & 0xFF;
    value *= 1099511628211ull;
  }
}

void Fnv1a::add_double(double v) { add_u64(std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v)); }

// ---- input stream ----------------------------------------------------------

// A token belongs to the frame under way, which must open its group: the
// frames before it (with or without tokens of their own) are ended first.
void ReplayInputWriter::open_token() {
  if (group_frames_ > 1) {
    put_byte(ADVANCE);
    put_varint(bytes_, group_frames_ - 1);
    group_frames_ = 1;
  }
}

// Must come before the frame's commands: counting first makes open_token end the earlier frames
// and not this one, and the reader refuses a HELD that follows a command. Unchanged keys write
// nothing, so a quiet frame costs only a higher count.
void ReplayInputWriter::begin_frame(HeldKeys held) {
  ++group_frames_;
  ++frames_;
  const std::uint8_t bits = held_bits(held);
  if (bits == held_) return;
  open_token();
  held_ = bits;
  put_byte(HELD);
  put_byte(bits);
}

void ReplayInputWriter::nudge(int direction) {
  open_token();
  put_byte(NUDGE);
  put_zigzag(bytes_, direction < 0 ? -1 : 1);
}

void ReplayInputWriter::rotate(int steps) {
  open_token();
  put_byte(ROTATE);
  put_zigzag(bytes_, std::clamp(steps, -MAX_ROTATE_STEPS, MAX_ROTATE_STEPS));
}

void ReplayInputWriter::drop() {
  open_token();
  put_byte(DROP);
}

void ReplayInputWriter::aim(double x_offset) {
  open_token();
  put_byte(AIM);
  put_double(bytes_, x_offset);
}

void ReplayInputWriter::pointer(int window_x, const ReplayView& view) {
  open_token();
  // view_ starts empty, so the first pointer is preceded by a VIEW; later ones only when the view
  // changed. VIEW has to come first because the reader turns a pointer into an aim with the view
  // it holds at that moment.
  if (view_ != view) {
    view_ = view;
    put_byte(VIEW);
    put_varint(bytes_, static_cast<std::uint32_t>(std::clamp(view.window_width, 1, MAX_WINDOW_WIDTH)));
    put_double(bytes_, view.scale);
    put_double(bytes_, view.tower_shift);
  }
  window_x = std::clamp(window_x, -MAX_POINTER_X, MAX_POINTER_X);
  put_byte(POINTER);
  // Positions 400 and then 390 are stored as +400 and -10. The clamped value is remembered, not
  // the raw one, so the reader's running sum stays equal to last_pointer_x_.
  put_zigzag(bytes_, window_x - last_pointer_x_);
  last_pointer_x_ = window_x;
}

// Works on a copy and leaves the counters alone, so recording can go on afterwards. The closing
// ADVANCE covers the frame under way and any quiet ones before it.
std::string ReplayInputWriter::finish() const {
  std::string out = bytes_;
  if (group_frames_ > 0) {
    out.push_back(static_cast<char>(ADVANCE));
    put_varint(out, group_frames_);
  }
  return out;
}

// Hands out one frame per call. After ADVANCE n the first call returns the tokens' commands and
// the next n - 1 calls return none, with the held keys carried over. False with failed() unset
// means the stream ended cleanly between two frames.
bool ReplayInputReader::next(ReplayFrameInput& out) {
  if (failed_) return false;
  out.commands.clear();
  if (idle_left_ > 0) {
    --idle_left_;
  } else {
    if (pos_ >= stream_.size()) return false;
    if (!read_frame_tokens(out)) return fail();
  }
  out.held = {(held_ & 1) != 0, (held_ & 2) != 0};
  ++frames_read_;
  return true;
}

// The tokens of one frame up to and including its ADVANCE.
bool ReplayInputReader::read_frame_tokens(ReplayFrameInput& out) {
  // Reads from a view that starts at pos_, so in.pos() counts from there and is added to pos_ only
  // at ADVANCE. A stream that stops before its ADVANCE fails at the next token read.
  Bytes in(stream_.substr(pos_));
  bool commands_seen = false;
  for (;;) {
    const auto token = static_cast<std::uint8_t>(in.le(1));
    if (!in.ok()) return false;
    switch (token) {
      case ADVANCE: {
        const std::uint32_t n = in.varint();
        // Zero would make n - 1 wrap around to about four billion idle frames.
        if (!in.ok() || n == 0 || n > MAX_REPLAY_FRAMES) return false;
        idle_left_ = n - 1;
        pos_ += in.pos();
        return true;
      }
      case HELD: {
        const std::uint64_t bits = in.le(1);
        if (!in.ok() || bits > 3 || commands_seen) return false;
        held_ = static_cast<std::uint8_t>(bits);
        break;
      }
      case NUDGE: {
        const int d = in.zigzag();
        if (!in.ok() || (d != -1 && d != 1)) return false;
        out.commands.push_back({ReplayCommand::Kind::Nudge, d});
        break;
      }
      case ROTATE: {
        const int s = in.zigzag();
        if (!in.ok() || s < -MAX_ROTATE_STEPS || s > MAX_ROTATE_STEPS) return false;
        out.commands.push_back({ReplayCommand::Kind::Rotate, s});
        break;
      }
      case DROP: out.commands.push_back({ReplayCommand::Kind::Drop}); break;
      case AIM: {
        const double x = in.real();
        if (!in.ok() || !std::isfinite(x) || std::abs(x) > MAX_AIM) return false;
        out.commands.push_back({ReplayCommand::Kind::Aim, 0, x});
        break;
      }
      case VIEW: {
        const std::uint32_t w = in.varint();
        const double scale = in.real();
        const double shift = in.real();
        // The scale test is written as a negated range so that NaN, for which both comparisons are
        // false, is refused too.
        if (!in.ok() || w == 0 || w > MAX_WINDOW_WIDTH || !(scale >= 0.1 && scale <= 10.0) || !std::isfinite(shift) ||
            std::abs(shift) > MAX_WINDOW_WIDTH) {
          return false;
        }
        view_ = {static_cast<int>(w), scale, shift};
        break;
      }
      case POINTER: {
        // Added in 64 bits, since a change read from the file can be as large as an int holds and
        // the sum could overflow before the range check.
        const long long x = static_cast<long long>(last_pointer_x_) + in.zigzag();
        if (!in.ok() || x < -MAX_POINTER_X || x > MAX_POINTER_X) return false;
        last_pointer_x_ = static_cast<int>(x);
        const double offset = pointer_x_offset(last_pointer_x_, view_.window_width, view_.scale, view_.tower_shift);
        out.commands.push_back({ReplayCommand::Kind::Aim, 0, offset});
        break;
      }
      default: return false;
    }
    commands_seen = commands_seen || token != HELD;
    // Checked after each token, so a long run of commands without ADVANCE cannot grow the vector
    // further.
    if (out.commands.size() > 4096) return false;  // no frame holds that many inputs
  }
}

// ---- file ------------------------------------------------------------------

std::string encode_replay(const ReplayFile& file) {
  std::string out(MAGIC);
  put_u16(out, REPLAY_FORMAT_VERSION);
  const std::string header = header_json(file.header);
  put_u32(out, static_cast<std::uint32_t>(header.size()));
  out += header;
  put_u32(out, static_cast<std::uint32_t>(file.input.size()));
  out += file.input;
  put_u32(out, static_cast<std::uint32_t>(file.checksums.size()));
  for (std::uint64_t c : file.checksums) put_u64(out, c);
  Fnv1a hash;
  hash.add(out);
  put_u64(out, hash.value);
  return out;
}

ReplayReadResult decode_replay(std::string_view bytes) {
  Bytes in(bytes);
  if (in.take(MAGIC.size()) != MAGIC) return failure(tr_noop("Diese Datei ist keine Wiederholung von Wimzel Towers."));
  const auto version = in.le(2);
  if (!in.ok()) return failure(BROKEN);
  // Tested before the hash and the header, so a file from a newer version gets its own message
  // even if the rest is laid out differently.
  if (version > REPLAY_FORMAT_VERSION || version == 0) {
    return failure(tr_noop("Diese Wiederholung braucht eine neuere Version von Wimzel Towers."));
  }
  // Magic and version guarantee only 6 bytes; with 6 or 7, size() - 8 would wrap and substr would
  // throw.
  if (bytes.size() < 8) return failure(BROKEN);
  Fnv1a hash;
  hash.add(bytes.substr(0, bytes.size() - 8));
  if (Bytes(bytes.substr(bytes.size() - 8)).le(8) != hash.value) return failure(BROKEN);

  const std::size_t header_size = in.le(4);
  if (!in.ok() || header_size > MAX_HEADER_BYTES) return failure(BROKEN);
  const std::optional<ReplayHeader> header = parse_header(in.take(header_size));
  if (!in.ok() || !header) return failure(BROKEN);
  ReplayFile file{*header, {}, {}};
  const std::size_t input_size = in.le(4);
  if (!in.ok() || input_size > MAX_INPUT_BYTES) return failure(BROKEN);
  file.input = std::string(in.take(input_size));
  const std::size_t count = in.le(4);
  // The count must follow from the frames, 150 frames giving 2 at 60 per second. As parse_header
  // has limited the frames, this also bounds the reserve below.
  if (!in.ok() || count != file.header.frames / CHECKSUM_EVERY_FRAMES) return failure(BROKEN);
  file.checksums.reserve(count);
  for (std::size_t i = 0; i < count && in.ok(); ++i) file.checksums.push_back(in.le(8));
  // Exactly the 8 hash bytes must remain, so extra bytes between the checksums and the hash are
  // refused.
  if (!in.ok() || in.pos() + 8 != bytes.size()) return failure(BROKEN);

  // A trial run over the whole input finds a bad token now and not halfway through playback. It
  // stops as soon as the stream has more frames than the header says, and a shorter stream is
  // refused after the loop.
  ReplayInputReader reader(file.input);
  ReplayFrameInput frame;
  while (reader.next(frame)) {
    if (reader.frames_read() > file.header.frames) return failure(BROKEN);
  }
  if (reader.failed() || reader.frames_read() != file.header.frames) return failure(BROKEN);
  if (file.header.game != "solo") {
    return failure(tr_noop("Diese Art von Wiederholung kann diese Version nicht abspielen."));
  }
  return {std::move(file), {}};
}

ReplayReadResult read_replay_file(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(std::filesystem::path(path), ec);
  if (ec) return failure(tr_noop("Die Wiederholung wurde nicht gefunden oder kann nicht gelesen werden."));
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > MAX_FILE_BYTES) return failure(BROKEN);
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::string bytes(size, '\0');
  // Fails if the file could not be opened, and also if it has become shorter since its size was
  // taken.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    return failure(tr_noop("Die Wiederholung wurde nicht gefunden oder kann nicht gelesen werden."));
  }
  return decode_replay(bytes);
}

}  // namespace wt
