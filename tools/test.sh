#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/tools/build.sh" "$build"
# The tests mostly wait (Wine's start, their displays, the product's bounds):
# four at a time on two cores; at eight, tests bound by time began to fail.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j4
