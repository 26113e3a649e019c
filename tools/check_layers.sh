#!/usr/bin/env bash
# Checks that the folders depend on each other bottom-up only, by their
# "folder/name.h" includes:
#   core                                  nothing of ours above it
#   display, audio, data, net             core (net/clipboard is part of net)
#   render                                core, display
#   ui                                    the services
#   game                                  everything (the top floor)
#   server                                core, data, net (the game server: no SDL)
# Prints every include that points the wrong way; exit status 1 when there is one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A ALLOWED=(
  [core]="core"
  [display]="core display"
  [audio]="core audio"
  [data]="core data"
  [net]="core net"
  [render]="core display render"
  [ui]="core display audio data net render ui"
  [game]="core display audio data net render ui game"
  [server]="core data net server"
)

bad=0
for folder in "${!ALLOWED[@]}"; do
  while IFS= read -r hit; do
    file="${hit%%:*}"
    target="$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$hit")"
    if [[ " ${ALLOWED[$folder]} " != *" $target "* ]]; then
      echo "$file: $folder darf $target nicht einbinden: ${hit#*:}"
      bad=1
    fi
  done < <(grep -rHE '^\s*#\s*include "[a-z_]+/' "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $bad
