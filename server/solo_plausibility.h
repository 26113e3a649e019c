// Whether a solo result a game sends could come from a game played by the
// rules (core/solo_rules.h, core/piece_control.h). The bounds:
//   - mode "Solo", and at least MAX_LIVES pieces: a game ends only once that
//     many have fallen off;
//   - time: at most one drop every DROP_COOLDOWN_FRAMES frames, so B pieces take
//     at least (B − 1) × 12 / 60 s; a banked height needs a whole hold of
//     SOLO_HOLD_TIME without a drop;
//   - height: a piece is four cubes of BLOCK_SIZE; on its diagonal an I stands
//     √17 ≈ 4.12 blocks tall, so B pieces reach at most √17 × B blocks;
//   - score: every drop brings AUTO_DROP_POINTS or MANUAL_DROP_POINTS, and the
//     banked height POINTS_PER_BLOCK per block (rounded down at each hold), so
//     30 B ≤ score ≤ 35 B + 120 H.
// Beyond these, the games sent with one token cannot have been played for longer
// than the token has lived (data/sessions.h). Within these a result is taken as
// it is: the server cannot replay the game.
#pragma once

#include <string>

#include "net/game_server_protocol.h"

namespace wt {

// Why the result is impossible, in German for the log; empty when it is possible.
std::string implausible_run(const SoloSubmission& run);
// The result as a short text: the same game sent twice has the same one.
std::string run_fingerprint(const SoloSubmission& run);

}  // namespace wt
