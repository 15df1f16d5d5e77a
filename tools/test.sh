#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/tools/build.sh" "$build"
# The tests mostly wait (Wine's start, their displays, the product's bounds):
# six at a time on two cores (measured from a fresh clone: 529 s at four,
# 383 s at six, 375 s at eight, where the two cores are the limit).
ctest --test-dir "$build" --output-on-failure --no-tests=error -j6
