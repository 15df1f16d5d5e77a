#!/usr/bin/env bash
# Install benchmark: the silent install of the whole product payload by
# Installer.exe under Wine, beside the native floor (Debian's 7zz extracting
# the same archive plus a plain copy of the tree) and an NSIS installer of the
# same files (LZMA solid, silent) under the same Wine. Every Wine run gets a
# fresh copy of the template prefix; the table shows the median of the runs.
# Usage: bench/install/run.sh [build-folder] [runs]   (defaults: build, 5)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${2:-5}
installer=$build/bin/Installer.exe
archive=$build/product/tree/product.7z
[ -f "$installer" ] && [ -f "$archive" ] || { echo "build Installer first ($installer)" >&2; exit 2; }
template=$("$repo/tools/wine-template.sh" win64)
work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-bench.XXXXXX")
prefix=""
cleanup() {
  [ -n "$prefix" ] && { WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"; }
  rm -rf "$work"
}
trap cleanup EXIT
# winemenubuilder would turn the installer's shortcuts into menu entries of this machine.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY

# --- the NSIS peer of the same files
mkdir -p "$work/tree"
7zz x -y -o"$work/tree" "$archive" >/dev/null
cat > "$work/peer.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
SilentInstall silent
OutFile "$work/peer.exe"
InstallDir "C:\\Peer\\Vanta Security"
Section
  SetOutPath "\$INSTDIR"
  File /r "$work/tree/*.*"
SectionEnd
NSI
makensis -V1 "$work/peer.nsi" >/dev/null
files=$(find "$work/tree" -type f | wc -l)
bytes=$(du -sb "$work/tree" | cut -f1)

# One timed program: "<seconds> <peak KiB>" of the process /usr/bin/time waits for.
timed() { /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1; cat "$work/time.txt"; }

# A fresh prefix with its wineserver and services already up, so that the
# timing covers the program and not the prefix's first start.
fresh_prefix() {
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/norvale-bench-wine.XXXXXX")
  cp -a "$template/." "$prefix/"
  export WINEPREFIX=$prefix
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit >/dev/null 2>&1 || true
}
drop_prefix() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
  prefix=""
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

: > "$work/installer.txt"; : > "$work/peer.txt"; : > "$work/native.txt"
for i in $(seq "$runs"); do
  fresh_prefix
  cp "$installer" "$prefix/drive_c/Installer.exe"
  read -r t m < <(timed wine "C:\\Installer.exe" '/s:C:\Apps\')
  n=$(find "$prefix/drive_c/Apps/Vanta Security" -type f | wc -l)
  echo "$t $m $n" >> "$work/installer.txt"
  drop_prefix

  fresh_prefix
  cp "$work/peer.exe" "$prefix/drive_c/peer.exe"
  read -r t m < <(timed wine "C:\\peer.exe" /S)
  n=$(find "$prefix/drive_c/Peer/Vanta Security" -type f | wc -l)
  echo "$t $m $n" >> "$work/peer.txt"
  drop_prefix

  rm -rf "$work/x" "$work/copy"
  s=$(date +%s%N)
  read -r _ m < <(timed 7zz x -y -o"$work/x" "$archive")
  cp -a "$work/x" "$work/copy"
  e=$(date +%s%N)
  echo "$(awk -v d=$((e - s)) 'BEGIN {printf "%.2f", d / 1e9}') $m $(find "$work/copy" -type f | wc -l)" >> "$work/native.txt"
done

# The whole wall time of each run, nothing taken off: the installer's waits
# for the product's service are part of what a user waits for.
row() {  # name file
  local t m n
  t=$(cut -d' ' -f1 "$2" | median); m=$(cut -d' ' -f2 "$2" | median); n=$(cut -d' ' -f3 "$2" | median)
  printf "| %s | %s | %s | %s |\n" "$1" "$t" "$((m / 1024))" "$n"
}
echo "Payload: $files files, $bytes bytes unpacked; archive $(stat -c %s "$archive") bytes; median of $runs runs."
echo
echo "| run | wall s | peak MiB | files installed |"
echo "|---|---|---|---|"
row "Installer.exe /s (Wine)" "$work/installer.txt"
row "NSIS LZMA solid /S (Wine)" "$work/peer.txt"
row "7zz x + cp -a (native floor)" "$work/native.txt"
echo
echo "| program | bytes |"
echo "|---|---|"
echo "| Installer.exe | $(stat -c %s "$installer") |"
echo "| NSIS installer | $(stat -c %s "$work/peer.exe") |"
echo "| product.7z (resource 501) | $(stat -c %s "$archive") |"
