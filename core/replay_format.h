// The replay file (".wtr"): one game, recorded at the rules' level so it plays
// back through the same rules and physics: the settings, the piece sequence as
// it was drawn, and per frame only what the player did. A checksum of the world
// every second tells a build that would play the game differently.
//
// Format version 2 (battles; solo games are still written as version 1, which
// reads exactly as before), all numbers little-endian:
//
//   offset  size  content
//   0       4     magic "WTRP"
//   4       2     format version (1: solo only; 2: also "battle")
//   6       4     header length H (at most MAX_HEADER_BYTES)
//   10      H     header: one JSON object, UTF-8 (members below)
//   .       4     input length S (at most MAX_INPUT_BYTES)
//   .       S     input stream (below)
//   .       4     checksum count C (frames / 60, rounded down)
//   .       8 C   world checksums after frames 60, 120, ... (u64)
//   .       8     FNV-1a 64 of every byte before it (a damaged file, not another build)
//
// Header members: "game" ("solo"), "build" (the recording program's version),
// "player", "recorded_at" ("YYYY-MM-DD HH:MM", local time), "prev_best_height"
// (blocks, the stored best when the game started: it decides the record texts),
// "drop_seconds", "start": {"x_offset", "rotation", "cooldown"} (the ghost as
// the game began: a new game takes it over from the last one), "pieces" (every
// letter the game drew, in order), "frames"
// (simulated frames; paused frames are not part of the game), and "result":
// {"finished", "score", "height", "pieces_placed"}. Unknown members are ignored.
//
// A battle ("game": "battle", version 2) has no "prev_best_height" and "start"
// (a battle starts from the rules' first state) but "opponent" (the other
// side's name), "mode" ("RACE" or "SURVIVAL"), "target_height" (blocks), and in
// "result" also "won" and "lives"; "height" is the battle's highest tower and
// "finished" whether it was decided. Its "pieces" are those the battle decided
// (the shared sequence, and any drawn after it).
//
// Input stream: tokens of one byte, some with a payload. Frame 0's tokens come
// first; ADVANCE ends the frame under way.
//   0x01 ADVANCE  varint n >= 1: the frame ends and n - 1 frames without input follow
//   0x02 HELD     1 byte: steering keys held from this frame on (bit 0 left, bit 1 right);
//                 comes before the frame's commands (the rules read it as the frame begins)
//   0x03 NUDGE    zigzag varint, -1 left or +1 right
//   0x04 ROTATE   zigzag varint, quarter turns (-8 to 8)
//   0x05 DROP
//   0x06 POINTER  zigzag varint: the pointer's window x, as a change from the last one (0 at first)
//   0x07 VIEW     varint window width, f64 UI scale, f64 tower shift (world px):
//                 how pointer positions turn into aims, from here on
//   0x08 AIM      f64: the ghost's offset, world px
// Battles only, before the frame's commands (what the rules took as the frame began):
//   0x09 NO_OPPONENT  no snapshot of the opponent (yet, or any more)
//   0x0A OPPONENT     the opponent's newest snapshot, as a change from the one before
//                     (or from an empty one): 1 byte of members present (bit 0 name,
//                     1 height, 2 blocks_count, 3 lost/won, 4 hold_timer, 5 cubes), then
//                     name: varint length + UTF-8; height: zigzag varint change in
//                     hundredths; blocks_count: varint; lost/won: 1 byte (bit 0 lost,
//                     bit 1 won); hold_timer: zigzag varint change in hundredths;
//                     cubes: varint count n, ceil(n / 8) bytes marking the changed
//                     entries (bit i % 8 of byte i / 8), and for each changed entry
//                     1 byte of what changed (bits 0-4: x, y, angle, squish_x, squish_y;
//                     bit 5: the shape, which a new entry always has), the shape as
//                     1 byte (letter's catalogue index * 4 + rotation), then for each
//                     changed number a zigzag varint change on its grid: x and y in
//                     tenths of px, angle in thousandths of a radian, squish in
//                     hundredths, from that entry before (a new one: 0, 0, 0, 1, 1).
//                     The wire's rounding, so nothing the rules or the scene saw is lost.
//   0x0B MESSAGE      1 byte: 0 opponent left, 1 connection lost, 2 round over; a
//                     round over then 1 byte (bit 0 winner, bit 1 loser) and each
//                     named one as varint length + UTF-8
//   0x0C LEAVE        the player left during this frame (the last one)
// Varints are unsigned LEB128 of at most 5 bytes; zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3.
//
// Reading never trusts the file: every length, count and value is checked
// against the limits here, and a broken file gives a German message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/battle_rules.h"
#include "core/piece_control.h"

namespace wt {

inline constexpr std::uint16_t REPLAY_FORMAT_VERSION = 2;
inline constexpr std::uint16_t SOLO_REPLAY_VERSION = 1;  // what solo files are written as
inline constexpr std::size_t MAX_HEADER_BYTES = 1 << 20;
inline constexpr std::size_t MAX_INPUT_BYTES = 32 << 20;
inline constexpr std::uint32_t MAX_REPLAY_FRAMES = 4 * 60 * 60 * FPS;  // four hours
inline constexpr int CHECKSUM_EVERY_FRAMES = FPS;                      // one a second
inline constexpr std::string_view REPLAY_EXTENSION = ".wtr";

struct ReplayResult {
  bool finished = false;  // the game ended (false: the player left it)
  int score = 0;
  double height = 0.0;  // the stabilised height, blocks
  int pieces_placed = 0;
  bool won = false;  // battles
  int lives = 0;     // battles: lives left
  bool operator==(const ReplayResult&) const = default;
};

struct ReplayHeader {
  std::string game = "solo";
  std::string build;
  std::string player;
  std::string recorded_at;
  double prev_best_height = 0.0;
  double drop_seconds = MAX_DROP_TIME;
  double start_x_offset = 0.0;  // world px
  int start_rotation = 0;
  int start_cooldown = 0;  // frames
  std::string pieces;
  std::uint32_t frames = 0;
  ReplayResult result;
  // Battles.
  std::string opponent;
  BattleMode mode = BattleMode::Race;
  double target_height = DEFAULT_TARGET_HEIGHT;
  bool battle() const { return game == "battle"; }
};

struct ReplayFile {
  ReplayHeader header;
  std::string input;                     // the input stream
  std::vector<std::uint64_t> checksums;  // after every CHECKSUM_EVERY_FRAMES frames
};

// What the player did in a replay, as the rules take it. A pointer position is
// recorded as such and turned into an aim with the view of its time, exactly as
// live play did (pointer_x_offset).
struct ReplayCommand {
  enum class Kind { Nudge, Rotate, Drop, Aim };
  Kind kind = Kind::Drop;
  int steps = 0;          // Nudge: -1 or +1; Rotate: quarter turns
  double x_offset = 0.0;  // Aim: world px
  bool operator==(const ReplayCommand&) const = default;
};

// The view a pointer position is read in (AimFrame of the play screens).
struct ReplayView {
  int window_width = SCREEN_WIDTH;
  double scale = 1.0;
  double tower_shift = 0.0;
  bool operator==(const ReplayView&) const = default;
};

// Builds the input stream frame by frame.
class ReplayInputWriter {
 public:
  // A new frame begins with these keys held.
  void begin_frame(HeldKeys held);
  void nudge(int direction);
  void rotate(int steps);
  void drop();
  void aim(double x_offset);
  void pointer(int window_x, const ReplayView& view);
  // Battles, before the frame's commands: the opponent's snapshot as the rules
  // take it this frame (written only when it changed), a message, the leaving.
  void opponent(const std::optional<StateUpdate>& snapshot);
  void message(const BattleMessage& message);
  void leave();
  // The stream so far, every begun frame ended.
  std::string finish() const;
  std::uint32_t frames() const { return frames_; }

 private:
  void open_token();
  void put_byte(std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); }

  std::string bytes_;
  std::uint32_t frames_ = 0;
  std::uint32_t group_frames_ = 0;  // frames begun since the last ADVANCE token
  std::uint8_t held_ = 0;
  int last_pointer_x_ = 0;
  std::optional<ReplayView> view_;
  std::optional<StateUpdate> opponent_;
};

// One frame of a replay's input.
struct ReplayFrameInput {
  HeldKeys held;
  std::vector<ReplayCommand> commands;
  // Battles: the opponent's snapshot the rules saw, the frame's messages, and
  // whether the player left during it.
  std::optional<StateUpdate> opponent;
  std::vector<BattleMessage> messages;
  bool leave = false;
};

// Reads the input stream frame by frame; a stream that breaks the format ends
// with error() set (and next() false).
class ReplayInputReader {
 public:
  // battle: the battle tokens are allowed (elsewhere they break the stream).
  explicit ReplayInputReader(std::string_view stream, bool battle = false) : stream_(stream), battle_(battle) {}
  // The next frame's input; false at the end of the stream or on an error.
  bool next(ReplayFrameInput& out);
  bool failed() const { return failed_; }
  std::uint32_t frames_read() const { return frames_read_; }

 private:
  bool read_frame_tokens(ReplayFrameInput& out);
  bool fail() {
    failed_ = true;
    return false;
  }

  std::string_view stream_;
  bool battle_ = false;
  std::optional<StateUpdate> opponent_;
  bool left_ = false;
  std::size_t pos_ = 0;
  std::uint32_t idle_left_ = 0;  // frames without input still to come
  std::uint8_t held_ = 0;
  int last_pointer_x_ = 0;
  ReplayView view_;
  std::uint32_t frames_read_ = 0;
  bool failed_ = false;
};

// The file's bytes.
std::string encode_replay(const ReplayFile& file);

struct ReplayReadResult {
  std::optional<ReplayFile> file;
  std::string message;  // German, when file is empty
};

// Checks everything: magic, version, lengths, the file's hash, the header's
// members, and the whole input stream against the header's frame count.
ReplayReadResult decode_replay(std::string_view bytes);
// The same for a file on disk (at most 64 MiB are read).
ReplayReadResult read_replay_file(const std::string& path);

// FNV-1a 64, for the file's hash and the world checksums.
struct Fnv1a {
  std::uint64_t value = 14695981039346656037ull;
  void add(std::string_view bytes);
  void add_u64(std::uint64_t v);
  void add_double(double v);  // its bits; -0.0 and 0.0 count as one
};

}  // namespace wt
