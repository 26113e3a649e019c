#!/usr/bin/env bash
# Builds the libraries the game links, from Debian's source archive, once, into a
# cache folder outside the clone; later runs reuse it.
#
#   tools/deps.sh windows   # every library, cross-built for 64-bit Windows
#   tools/deps.sh linux     # only Chipmunk, a release build for this machine
#
# The last line of standard output is the install prefix to hand to CMake
# (CMAKE_PREFIX_PATH). The prefix is named after a hash of the pinned versions,
# the recipe number below and the cross toolchain file, so a changed pin or
# recipe builds a new one and never mixes with an old one. WT_DEPS_CACHE moves
# the cache (default ~/.cache/wimzel-towers).
#
# Sources come only from Debian's archive: apt checks every file against the
# signed index, and dpkg-source applies Debian's patches (security fixes
# included). Nothing prebuilt is downloaded. apt's lists and state live in the
# cache, so the machine's own sources and lists stay untouched.
set -euo pipefail

target="${1:-}"
case "$target" in
  windows | linux) ;;
  *)
    echo "usage: $0 windows|linux" >&2
    exit 2
    ;;
esac

# name=version, as `apt-get source` takes them. When Debian drops a pinned
# version from its archive (a security update replaces it), the newest one of
# the same package is taken instead and said so; the prefix then gets a new hash.
PINS_WINDOWS=(
  libsdl2=2.26.5+dfsg-1
  libsdl2-image=2.6.3+dfsg-1
  libsdl2-ttf=2.20.1+dfsg-2
  libsdl2-mixer=2.6.2+dfsg-2
  freetype=2.12.1+dfsg-5+deb12u4
  chipmunk=7.0.3-5
  sqlite3=3.40.1-2+deb12u2
  openssl=3.0.17-1~deb12u2
  mariadb=1:10.11.18-0+deb12u1
)
PINS_LINUX=(chipmunk=7.0.3-5)
# Raise it whenever a build step below changes what comes out.
RECIPE=4

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${WT_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wimzel-towers}"
jobs="$(nproc)"
HOST=x86_64-w64-mingw32

if [ "$target" = windows ]; then pins=("${PINS_WINDOWS[@]}"); else pins=("${PINS_LINUX[@]}"); fi
key="$( (printf '%s\n' "$target" "${pins[@]}" "$RECIPE"
  if [ "$target" = windows ]; then cat "$here/cmake/mingw-w64.cmake"; fi) | sha256sum | cut -c1-16)"
prefix="$cache/deps-$target-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
# One build at a time per target (several builds may configure at once); the
# second waits and then finds the first one's result.
mkdir -p "$cache"
exec 9>"$cache/deps-$target.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { echo "[deps] $*" >&2; }

# --- tools --------------------------------------------------------------------
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in dpkg-dev cmake make; do have_pkg "$p" || need+=("$p"); done
if [ "$target" = windows ]; then
  for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix tcl perl; do have_pkg "$p" || need+=("$p"); done
fi
if [ ${#need[@]} -gt 0 ]; then
  log "Installing: ${need[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
fi

# --- sources ------------------------------------------------------------------
apt_dir="$cache/apt"
downloads="$cache/sources"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$downloads"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$apt_dir/parts/sources.list" || true
  [ -s "$apt_dir/parts/sources.list" ] || rm -f "$apt_dir/parts/sources.list"
fi
APT=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
if [ "$(id -u)" -ne 0 ]; then APT+=(-o APT::Sandbox::User="$(id -un)"); fi

# The source index is read once a day at most.
lists_stamp="$apt_dir/lists/.updated"
fetch() {  # name=version: downloads the source package, echoes its .dsc
  local pin="$1"
  # The source index and downloads are shared by both targets, which may build at
  # the same time (CI builds the Windows libraries beside the Linux build).
  (
    flock 7
    fetch_locked "$pin"
  ) 7>"$cache/apt.lock"
}

fetch_locked() {  # name=version
  local pin="$1" name="${1%%=*}" version="${1#*=}"
  local plain="${version#*:}"
  local dsc="$downloads/${name}_${plain}.dsc"
  if [ ! -f "$dsc" ]; then
    if [ -z "$(find "$lists_stamp" -mmin -1440 2>/dev/null)" ]; then
      log "Reading Debian's source index"
      apt-get "${APT[@]}" -qq update >&2
      touch "$lists_stamp"
    fi
    if ! (cd "$downloads" && apt-get "${APT[@]}" -qq source --download-only "$pin" >&2); then
      local newest
      newest="$(apt-cache "${APT[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -V | tail -1)"
      for v in $(apt-cache "${APT[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "$downloads" && apt-get "${APT[@]}" -qq source --download-only "$name=$v" >&2); then
          newest="$v"
          break
        fi
      done
      log "WARNUNG: $pin ist nicht mehr im Archiv; nehme $name=$newest"
      dsc="$downloads/${name}_${newest#*:}.dsc"
    fi
  fi
  echo "$dsc"
}

# --- build --------------------------------------------------------------------
work="$cache/build-$target-$key"
mkdir -p "$work" "$prefix"

# Each library leaves a mark in the prefix when it is installed, so a build cut
# short (or failed) goes on where it stopped.
step() {  # name function...
  local name="$1"
  shift
  [ -f "$prefix/.done-$name" ] && return 0
  log "$name"
  rm -rf "${work:?}/$name" "${work:?}/$name-build"
  "$@"
  touch "$prefix/.done-$name"
}

unpack() {  # name=version: unpacks with Debian's patches applied, echoes the folder
  local dsc dir
  dsc="$(fetch "$1")"
  dir="$work/${1%%=*}"
  rm -rf "$dir"
  dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  echo "$dir"
}

cmake_windows=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)

cmake_build() {  # source build-folder cmake-args...
  local src="$1" bld="$2"
  shift 2
  cmake -S "$src" -B "$bld" -G "Unix Makefiles" -Wno-dev "$@" >"$bld.log" 2>&1 || {
    tail -40 "$bld.log" >&2
    return 1
  }
  cmake --build "$bld" -j"$jobs" >>"$bld.log" 2>&1 && cmake --install "$bld" >>"$bld.log" 2>&1 || {
    tail -40 "$bld.log" >&2
    return 1
  }
}

# Chipmunk without its debug mode: Debian's library is a debug build that prints
# a banner on every start and turns soft assertions into aborts.
build_chipmunk() {  # extra cmake args...
  local src
  src="$(unpack chipmunk=7.0.3-5)"
  cmake_build "$src" "$work/chipmunk-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="-DNDEBUG" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_DEMOS=OFF -DBUILD_SHARED=OFF -DBUILD_STATIC=ON -DINSTALL_STATIC=ON "$@"
}

# On Windows the threaded space brings its own pthread functions, which collide
# with MinGW's; the game uses the plain space, so that part is left out.
build_windows_chipmunk() {
  build_chipmunk "${cmake_windows[@]}"
  $HOST-ar d "$prefix/lib/libchipmunk.a" cpHastySpace.c.obj
}

build_sdl2() {
  cmake_build "$(unpack libsdl2=2.26.5+dfsg-1)" "$work/sdl2-build" "${cmake_windows[@]}" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

# FreeType without gzip-compressed fonts: its gzip support carries a copy of
# zlib whose names collide with the MariaDB library's copy, and the game reads
# plain TrueType files only.
build_freetype() {
  local src
  src="$(unpack freetype=2.12.1+dfsg-5+deb12u4)"
  sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB|/* #undef FT_CONFIG_OPTION_USE_ZLIB */|' \
    "$src/include/freetype/config/ftoption.h"
  cmake_build "$src" "$work/freetype-build" "${cmake_windows[@]}" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_ttf() {
  cmake_build "$(unpack libsdl2-ttf=2.20.1+dfsg-2)" "$work/ttf-build" "${cmake_windows[@]}" \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}

# PNG and SVG through the decoders SDL2_image carries itself.
build_image() {
  cmake_build "$(unpack libsdl2-image=2.6.3+dfsg-1)" "$work/image-build" "${cmake_windows[@]}" \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON
}

# OGG, MP3 and WAV through the decoders SDL2_mixer carries itself.
build_mixer() {
  cmake_build "$(unpack libsdl2-mixer=2.6.2+dfsg-2)" "$work/mixer-build" "${cmake_windows[@]}" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON \
    -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
}

# SQLite: the single-file amalgamation is generated here (it needs tclsh and the
# host compiler), then compiled for Windows.
build_sqlite() {
  local src gen="$work/sqlite-gen"
  src="$(unpack sqlite3=3.40.1-2+deb12u2)"
  rm -rf "$gen"
  mkdir -p "$gen" "$prefix/include" "$prefix/lib"
  (cd "$gen" && "$src/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c >/dev/null) >&2
  $HOST-gcc-posix -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$gen/sqlite3.c" -o "$gen/sqlite3.o"
  $HOST-ar rcs "$prefix/lib/libsqlite3.a" "$gen/sqlite3.o"
  cp "$gen/sqlite3.h" "$prefix/include/"
}

# OpenSSL: its crypto library (hashes, HMAC, AES, random numbers) and its TLS
# library (the game server's connections), without the algorithms nobody here uses.
build_openssl() {
  local src
  src="$(unpack openssl=3.0.17-1~deb12u2)"
  (cd "$src" && ./Configure mingw64 no-shared no-tests no-module no-engine no-legacy no-comp no-dso \
    no-ssl3 no-dtls no-srp no-ct no-ocsp no-cms no-ts no-idea no-seed no-camellia no-aria no-sm2 no-sm3 \
    no-sm4 no-whirlpool no-rc2 no-rc4 no-rc5 no-md4 no-mdc2 no-bf no-cast no-gost no-siphash \
    --cross-compile-prefix=$HOST- --prefix="$prefix" --libdir=lib >"$work/openssl.log" 2>&1 &&
    make -j"$jobs" build_generated >>"$work/openssl.log" 2>&1 &&
    make -j"$jobs" libcrypto.a libssl.a >>"$work/openssl.log" 2>&1) || {
    tail -40 "$work/openssl.log" >&2
    return 1
  }
  mkdir -p "$prefix/include/openssl" "$prefix/lib"
  cp "$src"/include/openssl/*.h "$prefix/include/openssl/"
  cp "$src/libcrypto.a" "$src/libssl.a" "$prefix/lib/"
}

# MariaDB Connector/C from the server's source; TLS through Windows' own
# SChannel, compression through the zlib it carries.
build_mariadb() {
  cmake_build "$(unpack mariadb=1:10.11.18-0+deb12u1)/libmariadb" "$work/mariadb-build" "${cmake_windows[@]}" \
    -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF -DWITH_MYSQLCOMPAT=OFF \
    -DCLIENT_PLUGIN_DIALOG=STATIC -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC \
    -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=STATIC -DCLIENT_PLUGIN_MYSQL_OLD_PASSWORD=OFF \
    -DCLIENT_PLUGIN_REMOTE_IO=OFF -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF
}

if [ "$target" = linux ]; then
  step Chipmunk build_chipmunk
else
  step SDL2 build_sdl2
  step FreeType build_freetype
  step SDL2_ttf build_ttf
  step SDL2_image build_image
  step SDL2_mixer build_mixer
  step Chipmunk build_windows_chipmunk
  step SQLite build_sqlite
  step OpenSSL build_openssl
  step MariaDB build_mariadb
fi

touch "$prefix/.complete"
rm -rf "$work"
log "Fertig: $prefix"
echo "$prefix"
