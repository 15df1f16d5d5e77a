#!/usr/bin/env bash
# Window start-up benchmark: time from process start to the first complete
# paint of Installer.exe's main window, beside a plain Win32 window under the
# same Wine, and the installer's peak working set; medians of RUNS runs in one
# warm prefix (its wineserver and desktop kept up, the first round discarded).
# Then TRACED runs of each under a light Wine trace (DLL loads and the
# driver's marks) show where the time goes.
# Usage: bench/ui/run.sh [build-folder] [runs] [traced]   (default: build, 10,
# 5; build Installer.exe first)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${2:-10}
traced=${3:-5}
installer=$build/bin/Installer.exe
[ -f "$installer" ] || { echo "missing $installer: build Installer.exe first" >&2; exit 2; }

work=$(mktemp -d)
prefix=$work/prefix
xvfb_pid=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cxx=(i686-w64-mingw32-g++-posix -O2 -std=c++17 -municode -DUNICODE -D_UNICODE -static -Wall -Wextra)
"${cxx[@]}" -I"$repo/src" "$repo/bench/ui/first_paint.cpp" -lpsapi -lgdi32 -o "$work/first_paint.exe"
"${cxx[@]}" -mwindows "$repo/bench/ui/plain_window.cpp" -o "$work/plain_window.exe"

template=$("$repo/tools/wine-template.sh" win64)
mkdir -p "$prefix"
cp -a "$template/." "$prefix/"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
bench_dir=$prefix/drive_c/bench
mkdir -p "$bench_dir"
cp "$work/first_paint.exe" "$work/plain_window.exe" "$installer" "$bench_dir/"

for n in $(seq 90 190); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
  xvfb_pid=""
done
[ -n "${DISPLAY:-}" ] || { echo "no free X display" >&2; exit 2; }
wineserver -p
# A hidden window keeps Wine's desktop process up between the runs.
wine 'C:\bench\plain_window.exe' /hidden >/dev/null 2>&1 &

# Probes: a point of the banner (background) and one of the install button
# (an element, painted after the background) for the installer; the middle
# of the plain window.
installer_args=(VXNorvaleInstallerClass 190,90,2C91E7 186,328,1E88E5 -- 'C:\bench\Installer.exe')
plain_args=(FirstPaintPlainWindow 276,217,1E88E5 -- 'C:\bench\plain_window.exe')

measure() {  # prints the driver's line for one run; empty on failure
  # The programs share the driver's output: keep only the driver's line.
  timeout 180 wine 'C:\bench\first_paint.exe' "$@" 2>"$work/stderr" | tr -d '\r' | grep 'paint_ms=' || true
}

: > "$work/installer.txt"
: > "$work/plain.txt"
for round in $(seq 0 "$runs"); do
  for which in installer plain; do
    if [ $which = installer ]; then line=$(measure "${installer_args[@]}"); else line=$(measure "${plain_args[@]}"); fi
    if [ -z "$line" ]; then echo "round $round $which failed: $(cat "$work/stderr")" >&2; continue; fi
    echo "round $round $which: $line" >&2
    [ "$round" = 0 ] || echo "$line" >> "$work/$which.txt"
  done
done

# field NAME of every line, sorted numerically
column() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" "$2" | sort -n; }
median() { awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s to %s", lo, hi }'; }
mib() { awk '{ printf "%.1f\n", $1 / 1024 }'; }

echo
echo "Median of $runs runs (first round discarded), Wine $(wine --version), load average $(cut -d' ' -f1-3 /proc/loadavg):"
echo
echo "| program | visible window ms | first complete paint ms (median) | paint ms (range) | peak working set MiB at paint | peak working set MiB when settled | exit codes |"
echo "|---|---|---|---|---|---|---|"
for which in installer plain; do
  f=$work/$which.txt
  name=$([ $which = installer ] && echo "Installer.exe" || echo "plain Win32 window")
  codes=$(sed -n 's/.*exit=\([0-9]*\).*/\1/p' "$f" | sort -u | tr '\n' ' ')
  echo "| $name | $(column window_ms "$f" | median) | $(column paint_ms "$f" | median) | $(column paint_ms "$f" | range) | $(column peak_at_paint_kib "$f" | median | mib) | $(column peak_kib "$f" | median | mib) | ${codes% } |"
done
i=$(column paint_ms "$work/installer.txt" | median)
p=$(column paint_ms "$work/plain.txt" | median)
echo
awk -v i="$i" -v p="$p" 'BEGIN { if (p > 0) printf "Installer.exe / plain window, first complete paint: %.2f (goal: at most 1.5)\n", i / p }'

# Where the time goes: the driver's marks and the DLL loads that mark the
# programs' start-up steps, on one clock (ms after the driver's start mark).
# Installer marks, in start-up order: its image mapped; user32 ready
# (imm32.dll, loaded by user32's start); the base library loaded from the
# workspace; gdiplus.dll loaded (after the installation facts and the
# configuration); the common controls (after COM, OLE and the instance
# mutex); the image codecs (the first skin PNG decoded, after GDI+ started and
# the main window's creation began); the install worker's 7z.dll (the main
# window's elements and start-up checks done); the window visible; painted.
marks() {  # $1: trace file, $2: program file name; prints "mark ms" lines
  awk -F: -v exe="$2" '
    /first_paint: start/ { start = $1; driver = $2 }
    !start { next }
    function mark(name) { if (!(name in seen)) { seen[name] = 1; printf "%s %.0f\n", name, ($1 - start) * 1000 } }
    $0 ~ "Loaded L\".*\\\\\\\\" exe "\"" { child = $2; mark("image") }
    $2 == child && /imm32\.dll/ { mark("user32") }
    $2 == child && /_base\\\\/ && /Loaded/ { mark("base-library") }
    $2 == child && /gdiplus\.dll/ { mark("gdiplus") }
    $2 == child && /comctl32\.dll/ { mark("comctl32") }
    $2 == child && /winex11\.drv/ { mark("display-driver") }
    $2 == child && /windowscodecs\.dll/ { mark("image-codecs") }
    $2 == child && /\\\\7z\.dll/ && /Loaded/ { mark("install-worker") }
    $2 == driver && /first_paint: window/ { mark("window") }
    $2 == driver && /first_paint: paint/ { mark("paint") }' "$1"
}
: > "$work/installer.marks"
: > "$work/plain.marks"
for round in $(seq 1 "$traced"); do
  WINEDEBUG=+timestamp,+pid,+loaddll,+debugstr timeout 180 wine 'C:\bench\first_paint.exe' \
    "${installer_args[@]}" 2>"$work/trace" >/dev/null || true
  marks "$work/trace" Installer.exe >> "$work/installer.marks"
  WINEDEBUG=+timestamp,+pid,+loaddll,+debugstr timeout 180 wine 'C:\bench\first_paint.exe' \
    "${plain_args[@]}" 2>"$work/trace" >/dev/null || true
  marks "$work/trace" plain_window.exe >> "$work/plain.marks"
done
echo
echo "Where the time goes: median ms after the start of $traced traced runs each (DLL loads and the driver's marks):"
echo
echo "| mark | Installer.exe ms | step ms | plain window ms | step ms |"
echo "|---|---|---|---|---|"
prev_i=0 prev_p=0
for m in image user32 base-library gdiplus display-driver comctl32 image-codecs install-worker window paint; do
  mi=$(awk -v m="$m" '$1 == m { print $2 }' "$work/installer.marks" | sort -n | median)
  mp=$(awk -v m="$m" '$1 == m { print $2 }' "$work/plain.marks" | sort -n | median)
  si=-; sp=-
  [ "$mi" != - ] && { si=$(awk -v a="$mi" -v b="$prev_i" 'BEGIN { print a - b }'); prev_i=$mi; }
  [ "$mp" != - ] && { sp=$(awk -v a="$mp" -v b="$prev_p" 'BEGIN { print a - b }'); prev_p=$mp; }
  echo "| $m | $mi | $si | $mp | $sp |"
done
