#!/usr/bin/env bash
# The Windows release in one command, on Debian 12: installs the cross compiler,
# Wine and NSIS when missing, builds the libraries once (tools/deps.sh; cached
# outside the clone), cross-builds the game and makes
#   build-windows/release/WimzelTowers-<version>-Setup.exe     the installer
#   build-windows/release/WimzelTowers-<version>-portabel.zip  the portable folder
# With --test it also builds the Windows test suites and runs them under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
with_tests=OFF
[ "${1:-}" = "--test" ] && with_tests=ON

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 nsis fonts-dejavu-core
  dpkg-dev tcl perl cmake make libgtest-dev nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

source tools/cmake_launcher.sh
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DWT_WERROR=ON -DBUILD_TESTING=$with_tests "${WT_CMAKE_LAUNCHER[@]}" >/dev/null
cmake --build build-windows -j"$(nproc)"
cmake --build build-windows --target windows-release
if [ "$with_tests" = ON ]; then
  (cd build-windows && ctest --output-on-failure -j"$(nproc)" --timeout 300 -L 'unit|net|db')
fi
ls -l build-windows/release/*.exe build-windows/release/*.zip
