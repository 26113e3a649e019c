#!/usr/bin/env bash
# Writes PNG screenshots of the real screens (sign-in, main menu, leaderboard,
# the four settings tabs, solo game, lobby, a battle against the computer) into the
# given folder, headless, from a fresh data folder.
#   tools/screenshots.sh [folder]   (default: docs/screenshots)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$here/docs/screenshots}")"
build="${BUILD_DIR:-$here/build}"
cmake --build "$build" --target wt-screens -j2 >/dev/null
mkdir -p "$out"
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
# A copy in an empty folder keeps its database and settings there.
cp "$build/tools/wt-screens" "$run/"
ln -s "$here/assets" "$run/assets"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DB_HOST="" "$run/wt-screens" shots "$out"
ls -1 "$out"/*.png
