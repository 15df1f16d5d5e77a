#!/usr/bin/env bash
# Builds everything and runs the installer's main job in a fresh Wine prefix:
# a silent install into C:\Apps, then prints the exit code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/tools/build.sh" "$build"
# The whole 32-bit exit code, read on the Windows side (the shell status
# keeps only its low 8 bits).
code_file=$(mktemp)
trap 'rm -f "$code_file"' EXIT
set +e
NORVALE_EXIT_CODE_FILE=$code_file "$top/tools/wine-run.sh" --timeout 600 \
  "$build/bin/Installer.exe" '/s:C:\Apps\'
rc=$?
if [ -s "$code_file" ]; then
  code=$(cat "$code_file")
  echo "Installer.exe exit code: $code"
  [ "$code" = 0 ]
else
  echo "Installer.exe did not run to its end (wine-run status $rc)"
  exit 2
fi
