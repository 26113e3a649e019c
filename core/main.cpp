// Entry of the game: configuration first, then the application.
#include "core/config.h"
#include "core/game/app.h"

int main() {
  wt::load_env_settings_or_exit();
  (void)wt::folders();
  return wt::run_application();
}
