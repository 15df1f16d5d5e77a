#!/usr/bin/env bash
# Builds everything and runs the installer's main job in a fresh Wine prefix:
# a silent install into C:\Apps, then prints what it did (folder, files,
# uninstall entry, services, shortcuts, time) and the exit code with its meaning.
# Usage: run-installer.sh [--keep] [build-folder]
#   --keep  keeps the prefix in <build-folder>/installer-prefix to look around in.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
keep=0
if [ "${1:-}" = --keep ]; then keep=1; shift; fi
build=${1:-$top/build}
"$top/tools/build.sh" "$build"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The whole 32-bit exit code, read on the Windows side (the shell status
# keeps only its low 8 bits).
code_file=$scratch/exit-code
export NORVALE_SUMMARY_FILE=$scratch/summary
# The clock starts when the prefix is ready, just before Wine starts the
# installer, and stops when the installer has ended.
cat > "$scratch/start" <<X
#!/bin/sh
date +%s%N > "$scratch/started"
X
cat > "$scratch/inspect" <<X
#!/bin/sh
date +%s%N > "$scratch/ended"
exec "$top/tools/install-summary.sh"
X
chmod +x "$scratch/start" "$scratch/inspect"
keep_args=()
prefix=$build/installer-prefix
[ $keep = 1 ] && keep_args=(--keep-prefix "$prefix")

set +e
NORVALE_EXIT_CODE_FILE=$code_file NORVALE_PREFIX_SETUP=$scratch/start NORVALE_PREFIX_INSPECT=$scratch/inspect \
  "$top/tools/wine-run.sh" --timeout 600 "${keep_args[@]}" "$build/bin/Installer.exe" '/s:C:\Apps\'
rc=$?
set -e

echo
echo "Installer.exe /s:C:\\Apps\\ in a fresh Wine prefix:"
[ -s "$NORVALE_SUMMARY_FILE" ] && cat "$NORVALE_SUMMARY_FILE"
if [ -s "$scratch/started" ] && [ -s "$scratch/ended" ]; then
  ms=$(( ($(cat "$scratch/ended") - $(cat "$scratch/started")) / 1000000 ))
  printf '  install took     %d.%01d s (Wine start included)\n' $((ms / 1000)) $((ms % 1000 / 100))
fi
if [ -s "$code_file" ]; then
  code=$(cat "$code_file")
  meaning=$(python3 "$top/tools/exit_codes.py" --meaning "$code" || true)
  echo "  exit code        $code: $meaning"
else
  echo "  exit code        none: Installer.exe did not run to its end (wine-run status $rc)"
fi
if [ $keep = 1 ]; then
  cat <<X

The prefix is kept in $prefix (the next run replaces it). Look around with:
  export WINEPREFIX=$prefix WINEDLLOVERRIDES=winemenubuilder.exe=d
  ls "\$WINEPREFIX/drive_c/Apps/Vanta Security"
  wine explorer 'C:\\Apps\\Vanta Security'      # the files, in Wine's Explorer (needs a display)
  wine regedit                                 # the uninstall entry: HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvaleVantaSecurity
  wine sc query RIDezidaVuzizir                # starting Wine again starts the product's automatic services
  wineserver -k                                # when done
X
fi
[ -s "$code_file" ] || exit 2
[ "$code" = 0 ]
