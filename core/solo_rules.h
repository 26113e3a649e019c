// The rules of a solo game as plain state and operations: drops (manual and after
// ten seconds), score, the hold that banks a new height only after three seconds,
// new records against the stored best, lives, game over and restart.
//
// A frame, as the solo screen drives it:
//   engine.step(FRAME_DT);
//   rules.begin_frame(tower, held_keys);        // impacts, timer, hold, lost pieces, held keys
//   rules.nudge / aim / rotate / request_drop   // the frame's input events, in order
//   SoloFrame f = rules.end_frame();            // effects and sounds; the result to save, once
// Input is ignored once the game is over; restart() starts the next game.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/game_events.h"
#include "core/piece_control.h"
#include "core/piece_queue.h"
#include "core/tower.h"

namespace wt {

inline constexpr double SOLO_HOLD_TIME = 3.0;         // s a new height must hold
inline constexpr double SOLO_HEIGHT_TOLERANCE = 0.1;  // blocks above the banked height
inline constexpr double SOLO_KEY_STEP = 10.0;         // world px per arrow key press

// A finished game, for save_highscore(name, score, height, pieces, "Solo").
struct SoloResult {
  int score = 0;
  double height = 0.0;  // the stabilised height, blocks
  int pieces_placed = 0;
  bool operator==(const SoloResult&) const = default;
};

struct SoloFrame {
  FrameEvents events;
  std::optional<SoloResult> result_to_save;  // set once per game, in the frame it ends
};

struct SoloRules {
  // prev_best_height: the player's best stored height (0 when none).
  explicit SoloRules(double prev_best_height, PieceGenerator generator = uniform_piece_generator());

  void begin_frame(Tower& tower, HeldKeys held);
  void nudge(int direction);  // arrow key: -1 left, +1 right
  void aim(double x_offset);  // the ghost follows the pointer (see pointer_x_offset)
  void rotate(int steps);     // +1 per notch away from the user, right click, Up or R
  void request_drop(Tower& tower);  // Space or left click; nothing during the cooldown
  // A new game ("Neuer Turm", or Space after the end): resets the tower; the
  // ghost's position and rotation and the cooldown carry over. new_prev_best_height
  // is the stored best read again. A game that ended in this very frame still
  // hands its result to end_frame and counts towards the new best.
  void restart(Tower& tower, double new_prev_best_height);
  SoloFrame end_frame();

  // For the HUD: the hold under way (0 when none) and the banner's title.
  double hud_hold_timer() const;
  std::string hold_title() const;
  // The stored best is beaten by `height` (never without a stored best).
  bool is_new_record(double height) const;

  bool done = false;
  int score = 0;
  int pieces_placed = 0;
  double max_height = 0.0;        // blocks, last banked height (the banner shows it)
  double verified_height = 0.0;   // blocks, highest height held for SOLO_HOLD_TIME
  double candidate_floor = 0.0;   // blocks, lowest height seen during the hold
  double height_hold_timer = 0.0; // s, 0 when no hold is under way
  int lives = MAX_LIVES;
  bool highscore_saved = false;
  double prev_best_height = 0.0;
  PieceControl control;
  char current_piece = 'I';
  char next_piece = 'I';

 private:
  void drop(Tower& tower, DropKind kind);
  void stabilise(Tower& tower);
  void end_hold();
  void count_fallen_pieces(Tower& tower);
  void take_pieces();
  void settle_result();

  PieceQueue queue_;
  std::size_t piece_idx_ = 0;
  FrameEvents events_;
  std::optional<SoloResult> result_;
};

}  // namespace wt
