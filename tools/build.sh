#!/usr/bin/env bash
# Builds everything: installs packages and dependencies when missing, then the
# installer, the stand-in product, the host tools and the tests.
# Usage: tools/build.sh [build-folder]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
deps=$("$top/tools/deps.sh" | tail -n 1)
"$top/tools/wine-template.sh" win64 >/dev/null
"$top/tools/wine-template.sh" win32 >/dev/null
# A compiler cache beside the dependency cache: a clean build of unchanged
# sources (a fresh clone, another work tree) takes its objects from there.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${NORVALE_DEPS_CACHE:-/var/cache/norvale-installer}/ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
  # The same sources in another folder give the same objects.
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$build" -DNORVALE_DEPS_DIR="$deps" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
