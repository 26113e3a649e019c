#!/usr/bin/env bash
# Sanitizer runs, as CI does them after ./test.sh:
#
#   tools/sanitize.sh [asan|tsan]...   (no argument: both)
#
#   asan  build-asan: AddressSanitizer + UndefinedBehaviorSanitizer (with leak
#         checks), every test program and what the tests start, then the whole
#         test suite.
#   tsan  build-tsan: ThreadSanitizer, only the network, database and game server
#         test programs and the load tool (and what they start), then the tests
#         labelled net, db and server.
#
# WT_BUILD_ONLY=1 configures and builds the variants and runs no test (CI builds
# them ahead, in idle time; the later run finds them built).
# Extra arguments after "--" go to ctest (e.g. -- -R Lobby). Reports go to files in
# <build>/sanitizer-logs/, not to standard error: the programs the end-to-end tests
# start write their standard error to /dev/null, and a report must never get lost.
# Any report file fails the run, even when every test passed. Suppressions (only
# for reports inside other people's libraries) are in tools/sanitizers/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
source tools/cmake_launcher.sh
supp="$root/tools/sanitizers"

variants=()
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    asan|tsan) variants+=("$1") ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "usage: $0 [asan|tsan]... [-- ctest arguments]" >&2; exit 2 ;;
  esac
  shift
done
[ ${#variants[@]} -gt 0 ] || variants=(asan tsan)

jobs="$(nproc)"
# Per-test limit for tests without their own; the sanitizers slow the programs
# down 2x (address) to 10x (thread), so the plain run's 300 s becomes 900 s.
readonly TEST_TIMEOUT_S=900

minutes() {  # seconds -> "m:ss"
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# Prints every report file and fails when there is one.
check_logs() {  # logs folder
  local files
  files="$(find "$1" -type f 2>/dev/null | sort)"
  [ -z "$files" ] && return 0
  local f
  for f in $files; do
    echo "===== $f" >&2
    cat "$f" >&2
  done
  echo "Sanitizer-Berichte gefunden: $(echo "$files" | wc -l) (siehe oben)" >&2
  return 1
}

# configure, build, test and check one variant; 0 only when all of it is clean.
run_variant() {  # name build-dir sanitizers build-targets ctest-filter...
  local name="$1" dir="$2" sanitizers="$3" targets="$4"
  shift 4
  local logs="$root/$dir/sanitizer-logs"
  local start=$SECONDS rc=0

  # -O1 and line tables only: about as fast to run as -O2 under the sanitizers,
  # quicker to build, and every report still names file and line.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DWT_WERROR=ON -DBUILD_TESTING=ON "-DWT_SANITIZE=$sanitizers" "${WT_CMAKE_LAUNCHER[@]}" >/dev/null
  rm -rf "$logs"
  mkdir -p "$logs"
  # Test discovery runs the test programs while building, under the same options.
  local target_args=()
  local t
  for t in $targets; do target_args+=(--target "$t"); done
  cmake --build "$dir" -j"$jobs" "${target_args[@]}"
  local built=$SECONDS
  echo "[$name] Bauen: $(minutes $((built - start)))"
  [ -z "${WT_BUILD_ONLY:-}" ] || return 0

  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout "$TEST_TIMEOUT_S" "$@" "${ctest_args[@]}") || rc=$?
  check_logs "$logs" || rc=1
  echo "[$name] Tests: $(minutes $((SECONDS - built))), Ergebnis: $([ $rc -eq 0 ] && echo sauber || echo FEHLER)"
  return $rc
}

# Options shared by both variants: stop at the first report, whole stacks, reports
# into files named after the program's pid.
common="halt_on_error=1:print_stacktrace=1"
status=0
for variant in "${variants[@]}"; do
  case "$variant" in
    asan)
      logs="$root/build-asan/sanitizer-logs"
      export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:log_path=$logs/asan"
      export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
      export UBSAN_OPTIONS="$common:suppressions=$supp/ubsan.supp:log_path=$logs/ubsan"
      # The test programs and what they start; the tools no test runs are left out.
      run_variant asan build-asan "address;undefined" wt_tests || status=1
      unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
      ;;
    tsan)
      logs="$root/build-tsan/sanitizer-logs"
      export TSAN_OPTIONS="$common:second_deadlock_stack=1:suppressions=$supp/tsan.supp:log_path=$logs/tsan"
      run_variant tsan build-tsan thread "wt_tests_net wt_tests_db wt_tests_server load_server" -L 'net|db|server' ||
        status=1
      unset TSAN_OPTIONS
      ;;
  esac
done
exit $status
