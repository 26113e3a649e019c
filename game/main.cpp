// Entry of the game: configuration first, then the application.
#include "core/config.h"
#include "data/database.h"
#include "game/app.h"

int main() {
  wt::load_env_settings_or_exit();
  (void)wt::folders();
  (void)wt::db();  // chooses the backend (up to 3 s per MySQL host) before any window opens
  return wt::run_application();
}
