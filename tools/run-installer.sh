#!/usr/bin/env bash
# Builds everything and runs the installer's main job in a fresh Wine prefix:
# a silent install into C:\Apps, then prints the exit code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/tools/build.sh" "$build"
set +e
"$top/tools/wine-run.sh" --timeout 600 "$build/bin/Installer.exe" '/s:C:\Apps\'
rc=$?
echo "Installer.exe exit code: $rc"
