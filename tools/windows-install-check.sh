#!/usr/bin/env bash
# Checks the Windows installer under Wine, the way a player meets it: installs
# silently into a fresh Wine prefix, finds the program, the Start-menu entry and
# Uninstall.bat where they belong, starts the installed game in a virtual X
# display, registers through its sign-in card and takes a screenshot of the main
# menu, then runs Uninstall.bat and finds the program folder gone and the
# player's data kept.
#   tools/windows-install-check.sh <Setup.exe> <print_layout program> <screenshot.png>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
installer="$(realpath "$1")"
print_layout="$(realpath "$2")"
shot="$(realpath -m "$3")"

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  WINEPREFIX="$WT_WINEPREFIX" wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WT_WINEPREFIX="$work/prefix"
wine() { "$here/tools/wine-run.sh" "$@"; }
fail() {
  echo "FEHLER: $*" >&2
  exit 1
}
unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

# The virtual display comes first: Wine's desktop starts with the first program
# that opens a window (the installer does) and keeps the display it found.
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

echo "== Installation (still)"
wine "$installer" /S
local_appdata="$(win_env LOCALAPPDATA)"
appdata="$(win_env APPDATA)"
program_dir="$(unix_path "$local_appdata\\Programs\\WimzelTowers")"
data_dir="$(unix_path "$appdata\\WimzelTowers")"
menu_entry="$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Wimzel Towers.lnk")"
for f in wimzel-towers.exe Uninstall.bat assets/standard_cube.png assets/fonts/DejaVuSans.ttf Lizenzen.txt; do
  [ -f "$program_dir/$f" ] || fail "$f fehlt in $program_dir"
done
[ -f "$menu_entry" ] || fail "kein Eintrag im Startmenü"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\WimzelTowers' /v UninstallString >/dev/null ||
  fail "kein Eintrag in der Programmliste"

echo "== Das installierte Spiel in einem virtuellen Bildschirm"
(cd "$program_dir" && SDL_AUDIODRIVER=dummy DB_HOST= "$here/tools/wine-run.sh" "$program_dir/wimzel-towers.exe") \
  >"$work/game.log" 2>&1 &
game_pid=$!
window="$(timeout 120 xdotool search --sync --onlyvisible --name "Wimzel Towers" | head -1)" ||
  fail "kein Spielfenster ($(cat "$work/game.log"))"
sleep 3  # the first frames, fonts and icons
eval "$(xdotool getwindowgeometry --shell "$window")"
declare -A at
while read -r name x y; do at[$name]="$x $y"; done < <("$print_layout" "$WIDTH" "$HEIGHT" 1.0)
click() { # control name
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" ${at[$1]} click 1
  sleep 0.5
}
type_text() { xdotool type --delay 60 "$1"; sleep 0.3; }
click login_switch
click register_user
type_text "Turmbauer"
click register_password
type_text "turm123"
click register_confirm
type_text "turm123"
click register_submit
sleep 4
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
echo "Bildschirmfoto: $shot"
[ -f "$data_dir/wimzel_towers.db" ] || fail "keine Datenbank in $data_dir"

echo "== Ende und Deinstallation"
xdotool key --window "$window" Escape || true
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
game_pid=""
# Every Wine program of this prefix ends (the server would linger a minute).
WINEPREFIX="$WT_WINEPREFIX" wineserver -k 2>/dev/null || true
wine cmd /c "$local_appdata\\Programs\\WimzelTowers\\Uninstall.bat" /quiet
for _ in $(seq 100); do [ -e "$program_dir/Uninstall.bat" ] || break; sleep 0.1; done
# Wine's cmd keeps a running script open, so the folder it sits in cannot go
# while it runs (Windows' cmd reads it line by line and removes the folder);
# here the folder must at least be empty.
if [ -e "$program_dir" ]; then
  [ -z "$(find "$program_dir" -mindepth 1 | head -1)" ] || fail "Programmordner noch da: $(find "$program_dir" | head)"
fi
[ ! -e "$menu_entry" ] || fail "Eintrag im Startmenü noch da"
[ -f "$data_dir/wimzel_towers.db" ] || fail "Spieldaten wurden gelöscht"
echo "Installation, Start und Deinstallation unter Wine: in Ordnung"
