#include "core/pause.h"

namespace wt {

bool PauseRule::request(PauseRequest what, bool can_pause) {
  if (what == PauseRequest::Toggle && paused) {
    paused = false;
    return true;
  }
  if (!can_pause) return false;
  // Losing the focus while paused keeps the pause and is used up all the same.
  paused = true;
  return true;
}

}  // namespace wt
