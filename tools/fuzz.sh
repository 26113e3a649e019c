#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each one
# for a bounded time on a copy of its seed corpus (fuzz/corpus/<target>/), so
# the committed corpus never grows. Exits non-zero when a target finds a crash,
# a sanitizer report, a leak, a time-out or a broken property: the input that
# did it is printed, with the command that replays it, and kept in
# build-fuzz/findings/<target>/.
#
#   tools/fuzz.sh [target...]        all targets when none is named
#   WT_FUZZ_SECONDS=60               run time per target, in seconds
#   WT_FUZZ_TIMEOUT=30               seconds one input may take before it counts as a hang
#   WT_FUZZ_JOBS=2                   parallel compile jobs
#   WT_FUZZ_PARALLEL=<cores>         targets run side by side
#   WT_BUILD_ONLY=1                  build the targets, run nothing (CI builds ahead)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${WT_FUZZ_SECONDS:-60}"
timeout="${WT_FUZZ_TIMEOUT:-30}"
build="$here/build-fuzz"

# Longest input per target, in bytes: well below the 64 KiB line limit, so the
# runs stay fast (the framer's target repeats its input to reach the limit).
declare -A MAX_LEN=(
  [line_framer]=16384 [server_messages]=16384 [client_messages]=16384 [state_update]=16384
  [settings_files]=4096 [room_codes]=2048 [fernet_token]=2048 [password_hash]=1024 [game_server_requests]=4096
  [replay_file]=4096
)
declare -A DICT=(
  [line_framer]=messages.dict [server_messages]=messages.dict [client_messages]=messages.dict
  [state_update]=messages.dict [room_codes]=messages.dict [game_server_requests]=messages.dict
)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(line_framer server_messages client_messages state_update settings_files room_codes fernet_token password_hash
           game_server_requests replay_file)
fi

"$here/tools/setup.sh"
source "$here/tools/cmake_launcher.sh"
cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWT_FUZZ=ON -DWT_WERROR=ON "${WT_CMAKE_LAUNCHER[@]}" >/dev/null
cmake --build "$build" --target wt_fuzz -j"${WT_FUZZ_JOBS:-2}"
[ -z "${WT_BUILD_ONLY:-}" ] || exit 0

# Discovery traffic, if any, goes to loopback only; every finding stops the target.
export DISCOVERY_BROADCAST_IP=127.0.0.1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# One target: runs it and writes what to show into <run>/report; 0 when clean.
fuzz_target() {  # target
  local target="$1"
  local run="$build/fuzz-run/$target" findings="$build/findings/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$findings"
  cp "$here/fuzz/corpus/$target/"* "$run/corpus/"
  local options=(-max_total_time="$seconds" -max_len="${MAX_LEN[$target]}" -rss_limit_mb=2048 -timeout="$timeout"
                 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -z "${DICT[$target]:-}" ] || options+=(-dict="$here/fuzz/${DICT[$target]}")
  local before
  before="$(ls "$findings" | wc -l)"
  exec >"$run/report" 2>&1
  echo "== fuzz_$target: ${seconds} s"
  if "$build/fuzz/fuzz_$target" "${options[@]}" "$run/corpus" >"$run/log" 2>&1; then
    grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$run/log" || true
    return 0
  fi
  grep -E "ERROR|SUMMARY|fuzz property broken|==[0-9]+==" "$run/log" | head -20 || true
  local input
  for input in $(ls -t "$findings" | head -n $(( $(ls "$findings" | wc -l) - before ))); do
    echo "-- Eingabe $findings/$input (base64):"
    base64 -w 0 "$findings/$input"; echo
    echo "-- erneut: $build/fuzz/fuzz_$target $findings/$input"
  done
  echo "-- ganzes Protokoll: $run/log"
  return 1
}

for target in "${targets[@]}"; do
  [ -n "${MAX_LEN[$target]:-}" ] || { echo "Unbekanntes Fuzz-Ziel: $target" >&2; exit 2; }
done
# Each target runs on one core for its full time; as many side by side as there
# are cores (WT_FUZZ_PARALLEL), so the time per target stays what it was.
parallel="${WT_FUZZ_PARALLEL:-$(nproc)}"
declare -A pid_of=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  fuzz_target "$target" &
  pid_of[$target]=$!
done
failed=()
for target in "${targets[@]}"; do
  wait "${pid_of[$target]}" || failed+=("$target")
  cat "$build/fuzz-run/$target/report"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing fand Fehler in: ${failed[*]}" >&2
  exit 1
fi
echo "Fuzzing: alle ${#targets[@]} Ziele je ${seconds} s ohne Befund."
