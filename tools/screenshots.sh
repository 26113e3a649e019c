#!/usr/bin/env bash
# Writes PNG screenshots of the real screens (sign-in, main menu, leaderboard,
# the four settings tabs, solo game, lobby, a battle against the computer) into the
# given folder, headless, from a fresh data folder; the same screens in English
# into its subfolder en/.
#   tools/screenshots.sh [folder]   (default: docs/screenshots)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$here/docs/screenshots}")"
build="${BUILD_DIR:-$here/build}"
cmake --build "$build" --target wt-screens -j2 >/dev/null
mkdir -p "$out/en"
run=""
trap '[ -z "$run" ] || rm -rf "$run"' EXIT
for language in de en; do
  run="$(mktemp -d)"
  # A copy in an empty folder keeps its database and settings there.
  cp "$build/tools/wt-screens" "$run/"
  ln -s "$here/assets" "$run/assets"
  ln -s "$here/po" "$run/po"
  folder="$out"
  [ "$language" = de ] || folder="$out/$language"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DB_HOST="" "$run/wt-screens" shots "$folder" "$language"
  rm -rf "$run"
  run=""
done
ls -1 "$out"/*.png "$out"/en/*.png
