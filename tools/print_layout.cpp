// Prints where the sign-in card's controls sit in a window of the given size, one
// "name x y" line per control centre, for scripts that drive the real game from
// outside (the Windows install check clicks through Wine with xdotool).
//   print_layout <window width> <window height> <ui scale>
#include <cstdio>
#include <cstdlib>

#include "ui/layout.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Aufruf: print_layout <Breite> <Höhe> <Skalierung>\n");
    return 2;
  }
  const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  const double scale = std::atof(argv[3]);
  if (w <= 0 || h <= 0 || !(scale > 0.0)) return 2;
  for (const bool registering : {false, true}) {
    const wt::AuthLayout l = wt::auth_layout(registering, w, h, scale);
    const char* mode = registering ? "register" : "login";
    const auto centre = [mode](const char* name, const SDL_Rect& r) {
      std::printf("%s_%s %d %d\n", mode, name, r.x + r.w / 2, r.y + r.h / 2);
    };
    centre("user", l.user);
    centre("password", l.password);
    centre("confirm", l.confirm);
    centre("submit", l.submit);
    centre("switch", l.switch_button);
  }
  return 0;
}
