// A piece command as a replay recorder takes it: a pointer position as the
// window x with the view it was read in (so playback turns it into the same aim),
// everything else as the command itself. For the solo and the battle recorder.
#pragma once

#include <SDL.h>

#include "core/solo_replay.h"
#include "game/play_input.h"

namespace wt {

template <class Recorder>
void record_piece_command(Recorder& recorder, const PieceCommand& command, const SDL_Event& event,
                          const AimFrame& aim) {
  switch (command.kind) {
    case PieceCommand::Kind::Nudge: recorder.nudge(command.steps); break;
    case PieceCommand::Kind::Rotate: recorder.rotate(command.steps); break;
    case PieceCommand::Kind::Drop: recorder.drop(); break;
    case PieceCommand::Kind::Aim:
      if (event.type == SDL_MOUSEMOTION) {
        recorder.pointer({event.motion.x, {aim.window_width, aim.scale, aim.tower_shift}});
      } else {
        recorder.aim(command.x_offset);
      }
      break;
  }
}

}  // namespace wt
