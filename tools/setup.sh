#!/usr/bin/env bash
# Installs the Debian packages a task needs, in one apt call, and the pinned icon
# set. Does nothing when everything is already present.
#
#   tools/setup.sh [group...]     groups (default: game test)
#     game     build and start the game (./run.sh)
#     test     its tests, benchmarks, database server and fuzzing (./test.sh, tools/fuzz.sh)
#     windows  the Windows cross build, its libraries, Wine and the installer
#              (tools/windows-release.sh; .ci/run asks for all three groups at once)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

GAME=(
  cmake g++ pkg-config make ccache dpkg-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libssl-dev libmariadb-dev
  nlohmann-json3-dev libfontconfig-dev fonts-dejavu-core libasio-dev
  fonts-noto-color-emoji fonts-noto-core xclip
)
TEST=(
  libgtest-dev libgmock-dev libbenchmark-dev
  mariadb-server mariadb-client sqlite3 openssl
  xvfb xdotool lintian appstream gettext
  clang libclang-rt-14-dev
)
WINDOWS=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 nsis
  tcl perl libgtest-dev
  xvfb xdotool x11-apps netpbm
)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(game test)
wanted=("${GAME[@]}")
for g in "${groups[@]}"; do
  case "$g" in
    game) ;;
    test) wanted+=("${TEST[@]}") ;;
    windows) wanted+=("${WINDOWS[@]}") ;;
    *)
      echo "usage: $0 [game|test|windows]..." >&2
      exit 2
      ;;
  esac
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm fetches the icon set; a machine that already has Node.js keeps its own npm.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Icon set: lucide-static, pinned; the SVG files are copied into assets/icons.
LUCIDE_VERSION=1.87.0
icons="$here/assets/icons"
if [ ! -f "$icons/.version" ] || [ "$(cat "$icons/.version")" != "$LUCIDE_VERSION" ]; then
  tmp="$(mktemp -d)"
  if (cd "$tmp" && npm pack --silent "lucide-static@$LUCIDE_VERSION" >/dev/null 2>&1); then
    tar -xzf "$tmp"/lucide-static-*.tgz -C "$tmp"
    mkdir -p "$icons"
    cp "$tmp"/package/icons/*.svg "$icons"/
    echo "$LUCIDE_VERSION" > "$icons/.version"
  else
    echo "Hinweis: lucide-static konnte nicht geladen werden; die Icons werden gezeichnet."
  fi
  rm -rf "$tmp"
fi
