#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test (headless; the database tests start their own MariaDB server).
# The benchmarks are not built here (no test runs them): configure the folder
# with -DWT_BUILD_BENCH=ON and build the target wt_benchmarks for them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/setup.sh
source tools/cmake_launcher.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWT_WERROR=ON \
  -DBUILD_TESTING=ON "${WT_CMAKE_LAUNCHER[@]}" >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
