#include "core/game/app.h"

namespace wt {

int run_application() { return 0; }

}  // namespace wt
