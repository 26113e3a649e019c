// The rules of one side of a battle as plain state and operations: drops from the
// shared piece sequence, height points, the race hold, survival lives, the
// opponent's flags and end messages, the state update every third frame, and the
// match record, written once by the side that should write it.
//
// A frame, as the battle screen drives it:
//   engine.step(FRAME_DT);
//   rules.begin_frame(tower, held_keys, opponent_state, messages);
//   rules.nudge / aim / rotate / request_drop      // the frame's input, in order
//   BattleFrame f = rules.end_frame(tower);        // lost pieces, state update, record
//   send f.round_over, then f.state_update; write f.record; show f.events
// A screen that leaves in the middle of a frame calls leave() instead of
// end_frame(), so a decided battle's message and record are not lost.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/battle_mode.h"
#include "core/game_events.h"
#include "core/piece_control.h"
#include "core/piece_queue.h"
#include "core/state_update.h"
#include "core/tower.h"

namespace wt {

inline constexpr double PLAYER_OFFSET = -240.0;    // own tower, world px from the centre
inline constexpr double OPPONENT_OFFSET = 240.0;   // opponent's tower
inline constexpr double RACE_HOLD_TIME = 3.0;      // s at the target to win
inline constexpr double RACE_TOLERANCE = 0.05;     // blocks below the target that still count
inline constexpr double BATTLE_KEY_STEP = 8.0;     // world px per arrow key press
inline constexpr int STATE_UPDATE_INTERVAL = 3;    // frames: 20 updates per second
inline constexpr double MAX_RECORDED_HEIGHT = 1000.0;  // blocks; a sane bound for the record

struct BattleSettings {
  std::string player_name;
  std::string opponent_name;
  std::string piece_sequence;  // the shared letters; any other character is replaced
  BattleMode mode = BattleMode::Race;
  double target_height = DEFAULT_TARGET_HEIGHT;  // blocks
  double drop_seconds = MAX_DROP_TIME;           // 0 (or invalid) means 10 s
  bool is_host = false;
  bool shared_database = false;  // the shared MySQL database: only the host records
  bool record_match = true;      // false against the computer: statistics stay between people
};

// "ROUND_OVER": sent with the sender's own name as winner (race won) or loser
// (last life lost).
struct RoundOver {
  std::optional<std::string> winner{};
  std::optional<std::string> loser{};
  bool operator==(const RoundOver&) const = default;
};

struct OpponentDisconnected {};
// Not a message: the screen's own word that the connection to the match server
// ended by itself (the host's game closed or crashed, the network cut). It
// counts as the opponent leaving.
struct ConnectionLost {};

// The messages a battle handles; the screen drops every other type.
using BattleMessage = std::variant<OpponentDisconnected, RoundOver, ConnectionLost>;

// For record_multiplayer_match(player1, player2, winner, player1_height, player2_height).
struct MatchRecord {
  std::string player1;
  std::string player2;
  std::string winner;
  double player1_height = 0.0;
  double player2_height = 0.0;
  bool operator==(const MatchRecord&) const = default;
};

struct BattleFrame {
  FrameEvents events;
  std::optional<RoundOver> round_over;      // send before the state update
  std::optional<StateUpdate> state_update;  // every third frame, also after the end
  std::optional<MatchRecord> record;        // once per battle, only on the recording side
};

struct BattleRules {
  explicit BattleRules(BattleSettings settings, PieceGenerator generator = uniform_piece_generator());

  // opponent: the opponent's last state update (none before the first);
  // messages: this frame's "OPPONENT_DISCONNECTED" and "ROUND_OVER", oldest
  // first, then ConnectionLost once when the connection ended.
  void begin_frame(Tower& tower, HeldKeys held, const std::optional<StateUpdate>& opponent,
                   std::span<const BattleMessage> messages);
  void nudge(int direction);
  void aim(double x_offset);  // see pointer_x_offset(..., PLAYER_OFFSET)
  void rotate(int steps);
  void request_drop(Tower& tower);
  BattleFrame end_frame(Tower& tower);
  BattleFrame leave();
  // Every piece the battle has decided so far (what a replay needs of the sequence).
  const std::string& decided_pieces() const { return queue_.decided(); }

  const BattleSettings settings;
  bool done = false;
  bool won = false;
  bool match_saved = false;
  int multi_lives = MAX_LIVES;
  int score = 0;
  int pieces_placed = 0;
  double max_height = 0.0;       // blocks, highest this battle
  double race_hold_timer = 0.0;  // s at the target
  std::size_t piece_idx = 0;
  int sync_timer = 0;            // frames
  PieceControl control;
  char current_piece = 'I';
  char next_piece = 'I';

 private:
  void drop(Tower& tower, DropKind kind, double top);
  void take_pieces();
  void score_height(double h);
  void hold_race(double h);
  void check_opponent(const std::optional<StateUpdate>& opponent);
  void handle(const BattleMessage& message);
  void count_lost_pieces(Tower& tower);
  void finish(bool win, std::string_view sound);
  void settle_record();
  void drain(BattleFrame& f);
  StateUpdate state_update(const Tower& tower) const;

  PieceQueue queue_;
  double opponent_height_ = 0.0;
  FrameEvents events_;
  std::optional<RoundOver> round_over_;
  std::optional<MatchRecord> record_;
};

// Whether a "ROUND_OVER" from the opponent means this player won.
bool round_over_won(const RoundOver& message, const std::string& player_name, const std::string& opponent_name);

// The opponent's reported height as it may enter the match record: a non-finite
// value counts as 0, and the height is held within 0..MAX_RECORDED_HEIGHT blocks.
double recordable_height(double reported);

}  // namespace wt
