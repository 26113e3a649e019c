// The application: start-up of the process-wide parts and the loop of screens.
#pragma once

#include <string>

namespace wt {

// Opens this run's log in DATA_DIR (moving the older runs' logs along) with the
// database password registered as a secret; call after the environment was read.
void start_logging();

// Runs the game until the player quits; returns the process exit status.
// replay_file: not empty, the game shows only that replay (--replay FILE).
int run_application(const std::string& replay_file = {});

}  // namespace wt
