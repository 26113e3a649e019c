#!/usr/bin/env bash
# The Windows release in one command, on Debian 12: installs the cross compiler,
# Wine and NSIS when missing (tools/setup.sh), builds the libraries once (tools/deps.sh; cached
# outside the clone), cross-builds the game and makes
#   build-windows/release/WimzelTowers-<version>-Setup.exe     the installer
#   build-windows/release/WimzelTowers-<version>-portabel.zip  the portable folder
# With --test it also builds the Windows test suites and runs them under Wine,
# checks the installer under Wine (install, start, screenshot, uninstall) and,
# when the Linux test build exists (./test.sh made build-test), plays a battle
# between the Windows build under Wine and the Linux build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
with_tests=OFF
[ "${1:-}" = "--test" ] && with_tests=ON

tools/setup.sh game windows

source tools/cmake_launcher.sh
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWT_WERROR=ON -DBUILD_TESTING=$with_tests "${WT_CMAKE_LAUNCHER[@]}" >/dev/null
# Only what the release and the tests under Wine use (not the Linux-side tools).
targets=(--target windows-release)
[ "$with_tests" = OFF ] || targets+=(--target wt_tests --target print_layout)
cmake --build build-windows -j"$(nproc)" "${targets[@]}"
if [ "$with_tests" = ON ]; then
  # Wine's server up before the first test, so none meets one that is just ending.
  tools/wine-run.sh cmd /c exit >/dev/null 2>&1 || true
  (cd build-windows && ctest --output-on-failure -j"$(nproc)" --timeout 300 -L 'unit|net|db')
  # The installed game, seen from outside; its picture lands beside the installer.
  layout="$(pwd)/build-windows/tools/print_layout.exe"
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$(pwd)/tools/wine-run.sh" "$layout" >build-windows/print_layout.sh
  chmod +x build-windows/print_layout.sh
  tools/windows-install-check.sh build-windows/release/WimzelTowers-*-Setup.exe build-windows/print_layout.sh \
    build-windows/release/main-menu-wine.png
  if [ -x build-test/tools/battle_driver ]; then
    (cd build-test && WT_WINDOWS_BATTLE_DRIVER="$(pwd)/../build-windows/tools/battle_driver.exe" \
      ctest --output-on-failure --timeout 600 -R CrossPlatformBattle)
  fi
fi
ls -l build-windows/release/*.exe build-windows/release/*.zip
