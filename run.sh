#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/setup.sh game
source tools/cmake_launcher.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${WT_CMAKE_LAUNCHER[@]}" >/dev/null
cmake --build build --target wimzel-towers -j"$(nproc)"
exec ./build/wimzel-towers
