// The application: start-up of the process-wide parts and the loop of screens.
#pragma once

namespace wt {

// Runs the game until the player quits; returns the process exit status.
int run_application();

}  // namespace wt
