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
# shellcheck source=tools/compiler-cache.sh
. "$top/tools/compiler-cache.sh"
cmake -S "$top" -B "$build" -DNORVALE_DEPS_DIR="$deps" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
