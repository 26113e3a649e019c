# Sourced by the build scripts: when ccache is installed (tools/setup.sh installs
# it), every configure gets it as the compiler launcher, so a repeated build of
# the same sources on this machine (CI's runs, a second clone) is cheap.
# Paths below the source root are hashed relative to it, so two clones share the
# cache; the build folder's own path is left out of the hash for the same reason.
# Usage: source tools/cmake_launcher.sh; cmake ... "${WT_CMAKE_LAUNCHER[@]}"
WT_CMAKE_LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  WT_CMAKE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
fi
