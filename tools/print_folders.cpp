// Prints the program folders as the game computes them for a program living where
// this one lives. Copied beside an installed game, it shows which assets and which
// data folder that game uses.
#include <cstdio>

#include "core/config.h"

int main() {
  const wt::Folders& f = wt::folders();
  std::printf("BASE_DIR=%s\nASSETS_DIR=%s\nDATA_DIR=%s\n", f.base_dir.c_str(), f.assets_dir.c_str(),
              f.data_dir.c_str());
  return 0;
}
