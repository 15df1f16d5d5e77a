#!/usr/bin/env bash
# Install benchmark: the silent install of the whole product payload by
# Installer.exe under Wine, beside the fair floor (7-Zip's Win32 console built
# from the same source as the installer's 7z.dll, extracting the same archive,
# then xcopy /e of the tree, under the same Wine), the native floor (Debian's
# 7zz plus a plain copy) and an NSIS installer of the same files (LZMA solid,
# silent) under the same Wine. Every Wine run gets a fresh copy of the
# template prefix; the table shows the median of the runs.
# Usage: bench/install/run.sh [build-folder] [runs]   (defaults: build, 5)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${2:-5}
installer=$build/bin/Installer.exe
archive=$build/product/tree/product.7z
[ -f "$installer" ] && [ -f "$archive" ] || { echo "build Installer first ($installer)" >&2; exit 2; }
template=$("$repo/tools/wine-template.sh" win64)
deps=$("$repo/tools/deps.sh" | tail -n 1)
console7z=$deps/7zip/7zr.exe
[ -f "$console7z" ] || { echo "no 7zr.exe in $deps (tools/deps.sh builds it)" >&2; exit 2; }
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

# The installer's own waits in a silent run where the product's service
# program never starts: 1000 ms after the services step, then five more
# 1000 ms pauses while progress goes 96 to 100. No other step of the silent
# path sleeps (the report thread only runs after a failure).
builtin_wait_ms=6000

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
# shellcheck source=bench/install/prefix.sh
source "$(dirname "$0")/prefix.sh"

: > "$work/installer.txt"; : > "$work/peer.txt"; : > "$work/native.txt"; : > "$work/fair.txt"
: > "$work/work.txt"
for i in $(seq "$runs"); do
  fresh_prefix
  cp "$installer" "$prefix/drive_c/Installer.exe"
  start=$(now)
  read -r t m < <(timed wine "C:\\Installer.exe" '/s:C:\Apps\')
  n=$(find "$prefix/drive_c/Apps/Vanta Security" -type f | wc -l)
  echo "$t $m $n" >> "$work/installer.txt"
  # The installer's own work, measured: from its start to the last file it
  # wrote into the install folder; the fixed waits and the removal of the
  # work folder come after that.
  awk -v s="$start" -v e="$(last_change "$prefix/drive_c/Apps/Vanta Security")" -v m="$m" -v n="$n" \
    'BEGIN {printf "%.2f %d %d\n", e - s, m, n}' >> "$work/work.txt"
  drop_prefix

  fresh_prefix
  cp "$console7z" "$prefix/drive_c/7zr.exe"
  cp "$archive" "$prefix/drive_c/product.7z"
  read -r tx m < <(timed wine "C:\\7zr.exe" x -y '-oC:\x' 'C:\product.7z')
  read -r tc _ < <(timed wine xcopy /e /i /q /y 'C:\x' 'C:\copy')
  n=$(find "$prefix/drive_c/copy" -type f | wc -l)
  awk -v a="$tx" -v b="$tc" -v m="$m" -v n="$n" 'BEGIN {printf "%.2f %d %d\n", a + b, m, n}' >> "$work/fair.txt"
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

row() {  # name file [wait seconds to take off]
  local t m n
  t=$(cut -d' ' -f1 "$2" | median); m=$(cut -d' ' -f2 "$2" | median); n=$(cut -d' ' -f3 "$2" | median)
  local net=""
  [ -n "${3:-}" ] && net=$(awk -v t="$t" -v w="$3" 'BEGIN {printf "%.2f", t - w}')
  printf "| %s | %s | %s | %s | %s |\n" "$1" "$t" "${net:-$t}" "$((m / 1024))" "$n"
}
echo "Payload: $files files, $bytes bytes unpacked; archive $(stat -c %s "$archive") bytes; median of $runs runs."
echo
echo "| run | wall s | wall s without built-in waits | peak MiB | files installed |"
echo "|---|---|---|---|---|"
row "Installer.exe /s (Wine)" "$work/installer.txt" "$(awk -v w=$builtin_wait_ms 'BEGIN {print w / 1000}')"
row "Installer.exe /s, start to last installed file (Wine, measured)" "$work/work.txt"
row "7zr.exe x + xcopy /e (Wine, fair floor)" "$work/fair.txt"
row "NSIS LZMA solid /S (Wine)" "$work/peer.txt"
row "7zz x + cp -a (native floor)" "$work/native.txt"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
work_s=$(cut -d' ' -f1 "$work/work.txt" | median)
fair_s=$(cut -d' ' -f1 "$work/fair.txt" | median)
echo "Installer's work / fair floor: $(ratio "$work_s" "$fair_s") (goal: at most 0.80)"
echo
installer_bytes=$(stat -c %s "$installer") peer_bytes=$(stat -c %s "$work/peer.exe")
echo "| program | bytes |"
echo "|---|---|"
echo "| Installer.exe | $installer_bytes |"
echo "| NSIS installer | $peer_bytes |"
echo "| product.7z (resource 501) | $(stat -c %s "$archive") |"
echo
echo "Installer.exe / NSIS installer: $(ratio "$installer_bytes" "$peer_bytes") (goal: at most 1.05)"
