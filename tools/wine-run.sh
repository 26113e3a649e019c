#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in the project's own Wine prefix
# (made on first use; WT_WINEPREFIX moves it). CMake's cross build uses this as
# its emulator, so CTest runs the Windows test programs through it.
set -euo pipefail
export WINEPREFIX="${WT_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/wimzel-towers/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop integration: no menu entries or file associations on this machine.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once; one of them makes the prefix.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      wineserver="$(dirname "$wine")/wineserver"
      [ -x "$wineserver" ] || wineserver="$(command -v wineserver || true)"
      [ -n "$wineserver" ] && "$wineserver" -w || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Programs start one after another and side by side: a server that stays a
# minute after the last one leaves keeps a starting program from meeting one
# that is just shutting down. Wine's own services start with a new server; they
# start here, detached, so that none holds on to the output of the program run.
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || true)"
if [ -n "$wineserver" ]; then
  (
    flock 8
    # 0: a new server was started; 2: one is running already.
    if "$wineserver" -p60 </dev/null >/dev/null 2>&1 8>&-; then
      "$wine" cmd /c exit </dev/null >/dev/null 2>&1 8>&- || true
    fi
  ) 8>"$WINEPREFIX.server.lock"
fi
exec "$wine" "$@"
