#!/usr/bin/env bash
# Installs every Debian package the game, its tests and its benchmarks need,
# and the pinned icon set. Does nothing when everything is already present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  cmake g++ pkg-config make
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libssl-dev libmariadb-dev
  nlohmann-json3-dev libfontconfig-dev fonts-dejavu-core
  fonts-noto-color-emoji fonts-noto-core
  libgtest-dev libgmock-dev libbenchmark-dev
  mariadb-server mariadb-client sqlite3 openssl
  xvfb xclip ccache
  lintian appstream
  clang libclang-rt-14-dev
)

SUDO_NPM=""
if [ "$(id -u)" -ne 0 ]; then SUDO_NPM="sudo"; fi
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# npm fetches the icon set; a machine that already has Node.js keeps its own npm.
if ! command -v npm >/dev/null 2>&1; then
  $SUDO_NPM apt-get install -y -qq --no-install-recommends npm || true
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
