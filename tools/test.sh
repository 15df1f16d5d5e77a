#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/tools/build.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
