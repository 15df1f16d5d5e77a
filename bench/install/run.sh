#!/usr/bin/env bash
# Install benchmark: the silent install of the whole product payload by
# Installer.exe under Wine, beside the fair floor (7-Zip's Win32 console built
# from the same source as the installer's 7z.dll, extracting the same archive,
# then xcopy /e of the tree, under the same Wine), the native floor (Debian's
# 7zz plus a plain copy) and an NSIS installer of the same files (LZMA solid,
# silent, built by tools/nsis_peer.py as the size test builds it) under the
# same Wine. The installer runs with its install log, which splits its run
# into start-up, payload, stopping the product, copy, final steps and the
# fixed waits after them. Every Wine run gets a fresh copy of the template
# prefix; the tables show the median of the runs.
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
# shellcheck source=bench/install/prefix.sh
source "$(dirname "$0")/prefix.sh"
bench_scratch norvale-bench
# winemenubuilder would turn the installer's shortcuts into menu entries of this machine.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY

# The installer's fixed waits in a fresh silent install (the product's
# service program starts, nothing of the product runs before), each named
# where it sleeps. No other step of the silent path sleeps on this run: the
# maintenance script's 1000 ms grace (CShell::CloseRunningProduct) only runs
# when it asked something to close, its kill waits only when it killed; the
# five more 1000 ms pauses after the services step only come when the service
# program does not start (each run's log is checked for that below); the
# report thread only runs after a failure.
fixed_waits=(
  "1000 ms after the services step (CInstallProc::WaitForServiceProgram, src/install/procedure/install_steps.cpp)"
  "5000 ms linger of the silent window after the install (kLingerMs, src/ui/silent_msg_handler.cpp)"
)
builtin_wait_ms=6000

# --- the NSIS peer of the same files (the same builder as the size test's)
mkdir -p "$work/tree"
7zz x -y -o"$work/tree" "$archive" >/dev/null
python3 "$repo/tools/nsis_peer.py" "$archive" "$work/peer.exe"
files=$(find "$work/tree" -type f | wc -l)
bytes=$(du -sb "$work/tree" | cut -f1)

# One timed program: "<seconds> <peak KiB>" of the process /usr/bin/time waits for.
timed() { /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1; cat "$work/time.txt"; }

: > "$work/installer.txt"; : > "$work/peer.txt"; : > "$work/native.txt"; : > "$work/fair.txt"
: > "$work/work.txt"; : > "$work/phases.txt"
for i in $(seq "$runs"); do
  fresh_prefix
  cp "$installer" "$prefix/drive_c/Installer.exe"
  start=$(now)
  read -r t m < <(timed wine "C:\\Installer.exe" '/s:C:\Apps\' '/log:C:\install.log')
  n=$(find "$prefix/drive_c/Apps/Vanta Security" -type f | wc -l)
  echo "$t $m $n" >> "$work/installer.txt"
  # The installer's own work, measured: from its start to the last file it
  # wrote into the install folder; the fixed waits and the removal of the
  # work folder come after that.
  last=$(last_change "$prefix/drive_c/Apps/Vanta Security")
  awk -v s="$start" -v e="$last" -v m="$m" -v n="$n" \
    'BEGIN {printf "%.2f %d %d\n", e - s, m, n}' >> "$work/work.txt"
  if ! grep -q "the service program runs" "$prefix/drive_c/install.log"; then
    echo "run $i: the service program did not start: five more 1000 ms waits came after the services step" >&2
  fi
  split_log "$prefix/drive_c/install.log" "$start" "$(stat -c %.9Z "$prefix/drive_c/Apps/Vanta Security/updatecfg.ini")" "$t" \
    >> "$work/phases.txt"
  drop_prefix

  fresh_prefix
  cp "$console7z" "$prefix/drive_c/7zr.exe"
  cp "$archive" "$prefix/drive_c/product.7z"
  read -r tx m < <(timed wine "C:\\7zr.exe" x -y '-oC:\x' 'C:\product.7z')
  read -r tc _ < <(timed wine xcopy /e /i /q /y 'C:\x' 'C:\copy')
  n=$(find "$prefix/drive_c/copy" -type f | wc -l)
  awk -v a="$tx" -v b="$tc" -v m="$m" -v n="$n" 'BEGIN {printf "%.2f %d %d %.2f %.2f\n", a + b, m, n, a, b}' >> "$work/fair.txt"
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
col() { cut -d' ' -f"$2" "$1" | median; }  # median of one column
work_s=$(col "$work/work.txt" 1)
fair_s=$(col "$work/fair.txt" 1)
echo "Installer's work / fair floor: $(ratio "$work_s" "$fair_s") (goal: at most 1.0, stretch 0.8)"
echo
# The installer's run split by its own log, each part beside its floor where
# one exists; medians of each column on their own, so they need not add up.
x_s=$(col "$work/fair.txt" 4); c_s=$(col "$work/fair.txt" 5)
phase() {  # name column [floor s]
  local v; v=$(col "$work/phases.txt" "$2")
  if [ -n "${3:-}" ]; then
    printf "| %s | %s | %s | %s |\n" "$1" "$v" "$3" "$(ratio "$v" "$3")"
  else
    printf "| %s | %s | - | - |\n" "$1" "$v"
  fi
}
echo "| part of the silent run | installer s | floor s | ratio |"
echo "|---|---|---|---|"
phase "start-up (process start to the payload step: configuration, checks, GDI+, COM)" 1
phase "payload: codec library and temp.7z written from the mapped resources" 2
phase "payload: extraction into the work folder (floor: 7zr.exe x)" 3 "$x_s"
phase "payload: written + extracted (floor: 7zr.exe x)" 10 "$x_s"
phase "stopping the product: seeds and maintenance script (nothing runs: no fixed wait)" 4
phase "copy into the install folder (floor: xcopy /e)" 5 "$c_s"
phase "final steps: registration, components, manifest (last installed file)" 6
phase "services step (fixed wait 1000 ms after it)" 7
phase "silent window's linger (fixed 5000 ms) and the finish step" 8
phase "end: report, tray and callback-server stop, work folder removed, exit" 9
echo
waits_s=$(awk -v w=$builtin_wait_ms 'BEGIN {print w / 1000}')
echo "| whole silent run | wall s | fixed waits inside it |"
echo "|---|---|---|"
echo "| Installer.exe /s (Wine) | $(col "$work/installer.txt" 1) | $waits_s s: $(IFS=';'; echo "${fixed_waits[*]}" | sed 's/;/; /g') |"
echo "| NSIS LZMA solid /S (Wine) | $(col "$work/peer.txt" 1) | none |"
echo
installer_bytes=$(stat -c %s "$installer") peer_bytes=$(stat -c %s "$work/peer.exe")
echo "| program | bytes |"
echo "|---|---|"
echo "| Installer.exe | $installer_bytes |"
echo "| NSIS installer | $peer_bytes |"
echo "| product.7z (resource 501) | $(stat -c %s "$archive") |"
echo
echo "Installer.exe / NSIS installer: $(awk -v a="$installer_bytes" -v b="$peer_bytes" 'BEGIN {printf "%.3f", a / b}') (limit: at most 1.10, tested by installer_size_against_nsis)"
