#!/usr/bin/env bash
# Window start-up benchmark: time from process start to the first complete
# paint of Installer.exe's main window, beside a plain Win32 window under the
# same Wine, and the installer's peak working set; medians of RUNS runs in one
# warm prefix (its wineserver and desktop kept up, the first round discarded).
# A third program, the plain window carrying a resource as large as the
# installer's (random bytes, so the same file size), separates what the size
# of the image costs from what the installer does.
# Then TRACED runs of each under a light Wine trace (DLL loads and the
# driver's marks) show where the time goes.
# Usage: bench/ui/run.sh [build-folder] [runs] [traced]   (default: build, 10,
# 5; build Installer.exe first)
# BENCH_UI_DPI=150 instead compares Installer.exe on a 150 % screen with the
# same program at 100 %, one run of each per round (the prefix's LogPixels set
# before each run, outside the clock), prints the paired ratio, and traces
# both (where the time goes) as below.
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
"${cxx[@]}" -I"$repo/src" "$repo/bench/ui/first_paint.cpp" "$repo/bench/ui/process_clock.cpp" -lpsapi -lgdi32 -o "$work/first_paint.exe"
"${cxx[@]}" -mwindows "$repo/bench/ui/plain_window.cpp" -o "$work/plain_window.exe"
head -c "$(stat -c %s "$installer")" /dev/urandom > "$work/payload.bin"
echo '1 RCDATA "payload.bin"' > "$work/payload.rc"
(cd "$work" && i686-w64-mingw32-windres payload.rc -O coff -o payload.o)
"${cxx[@]}" -mwindows "$repo/bench/ui/plain_window.cpp" "$work/payload.o" -o "$work/plain_large.exe"

template=$("$repo/tools/wine-template.sh" win64)
mkdir -p "$prefix"
cp -a "$template/." "$prefix/"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
bench_dir=$prefix/drive_c/bench
mkdir -p "$bench_dir"
cp "$work/first_paint.exe" "$work/plain_window.exe" "$work/plain_large.exe" "$installer" "$bench_dir/"

# shellcheck source=tools/xvfb-display.sh
. "$repo/tools/xvfb-display.sh"
unset DISPLAY
start_xvfb || { echo "no free X display" >&2; exit 2; }
wineserver -p
# A hidden window keeps Wine's desktop process up between the runs.
wine 'C:\bench\plain_window.exe' /hidden >/dev/null 2>&1 &

# Per program: its file, its label, and the driver's arguments. Probes: a
# point of the banner picture (drawn after the background) and one of the
# install button (an element, drawn after the banner) for the installer, in
# the colours of the current skin; the middle of the plain window.
programs=(installer plain large)
declare -A file label probes
file[installer]=Installer.exe
file[plain]=plain_window.exe
file[large]=plain_large.exe
label[installer]="Installer.exe"
label[plain]="plain Win32 window"
label[large]="plain window, image as large as Installer.exe"
probes[installer]="VXNorvaleInstallerClass 175,120,288FE7 186,328,1565C0"
probes[plain]="FirstPaintPlainWindow 276,217,1E88E5"
probes[large]=${probes[plain]}
# The 150 % comparison: the same banner point and install button at both
# scales (the 96-DPI points times 1.5 on the larger screen).
dpi_mode=${BENCH_UI_DPI:-}
if [ "$dpi_mode" = 150 ]; then
  programs=(installer installer150)
  file[installer150]=Installer.exe
  label[installer]="Installer.exe at 100 %"
  label[installer150]="Installer.exe at 150 %"
  probes[installer]="VXNorvaleInstallerClass 200,130,2F93E8 186,328,1565C0"
  probes[installer150]="VXNorvaleInstallerClass 300,195,2F93E8 279,492,1565C0"
elif [ -n "$dpi_mode" ]; then
  echo "BENCH_UI_DPI: only 150 is measured" >&2
  exit 2
fi
# The screen resolution a program's run starts with (read at process start).
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

drive() {  # $1: program; the rest: environment for wine
  local which=$1; shift
  if [ -n "$dpi_mode" ]; then
    if [ "$which" = installer150 ]; then set_dpi 144; else set_dpi 96; fi
  fi
  # shellcheck disable=SC2086 # the probes are separate arguments
  env "$@" timeout 180 wine 'C:\bench\first_paint.exe' ${probes[$which]} -- "C:\\bench\\${file[$which]}"
}

for which in "${programs[@]}"; do : > "$work/$which.txt"; done
for round in $(seq 0 "$runs"); do
  for which in "${programs[@]}"; do
    # The programs share the driver's output: keep only the driver's line.
    line=$(drive "$which" 2>"$work/stderr" | tr -d '\r' | grep 'paint_ms=' || true)
    if [ -z "$line" ]; then echo "round $round $which failed: $(cat "$work/stderr")" >&2; continue; fi
    echo "round $round $which: $line" >&2
    [ "$round" = 0 ] || echo "$line" >> "$work/$which.txt"
  done
done

# field NAME of every line, sorted numerically
column() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" "$2" | sort -n; }
median() { awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s to %s", lo, hi }'; }
mib() { awk '{ if ($1 == "-") print "-"; else printf "%.1f\n", $1 / 1024 }'; }

echo
echo "Median of $runs runs (first round discarded), Wine $(wine --version), load average $(cut -d' ' -f1-3 /proc/loadavg):"
echo
echo "| program | visible window ms | first complete paint ms | paint ms, range | peak working set MiB at paint | peak working set MiB when settled | exit codes |"
echo "|---|---|---|---|---|---|---|"
for which in "${programs[@]}"; do
  f=$work/$which.txt
  codes=$(sed -n 's/.*exit=\([0-9]*\).*/\1/p' "$f" | sort -u | tr '\n' ' ')
  echo "| ${label[$which]} | $(column window_ms "$f" | median) | $(column paint_ms "$f" | median) | $(column paint_ms "$f" | range) | $(column peak_at_paint_kib "$f" | median | mib) | $(column peak_kib "$f" | median | mib) | ${codes% } |"
done
i=$(column paint_ms "$work/installer.txt" | median)
if [ -n "$dpi_mode" ]; then
  # Each round's 150 % run against the 100 % run just before it.
  s=$(column paint_ms "$work/installer150.txt" | median)
  paired=$(paste <(sed -n 's/.*\bpaint_ms=\([0-9.]*\).*/\1/p' "$work/installer.txt") \
                 <(sed -n 's/.*\bpaint_ms=\([0-9.]*\).*/\1/p' "$work/installer150.txt") |
           awk '$1 > 0 { printf "%.3f\n", $2 / $1 }' | sort -n |
           awk '{ v[NR] = $1 } END { if (NR) printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  echo
  awk -v i="$i" -v s="$s" -v r="$paired" 'BEGIN { if (i > 0) printf "Installer.exe at 150 %% / at 100 %%, first complete paint: %.2f of the medians, %s paired median (goal: at most 1.1)\n", s / i, r }'
else
  p=$(column paint_ms "$work/plain.txt" | median)
  echo
  awk -v i="$i" -v p="$p" 'BEGIN { if (p > 0) printf "Installer.exe / plain window, first complete paint: %.2f (goal: at most 1.5)\n", i / p }'
fi

# Where the time goes: the driver's marks and the DLL loads that mark the
# programs' start-up steps, on one clock (ms after the driver's start mark).
# Installer marks, in start-up order: its image mapped; user32 ready
# (imm32.dll, loaded by user32's start); the base library loaded from the
# workspace; gdiplus.dll loaded (after the installation facts and the
# configuration); the common controls (after COM, OLE and the instance
# mutex); the image codecs (the first skin PNG decoded: on the thread that
# decodes the first frame's images, started with GDI+ right after gdiplus.dll,
# so this mark can come before the common controls' and its step read
# negative; builds before that decoded it once the main window's creation
# began); the install worker's 7z.dll (the main window's elements and start-up
# checks done); the window visible; painted.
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
for which in "${programs[@]}"; do : > "$work/$which.marks"; done
for _ in $(seq 1 "$traced"); do
  for which in "${programs[@]}"; do
    drive "$which" WINEDEBUG=+timestamp,+pid,+loaddll,+debugstr 2>"$work/trace" >/dev/null || true
    marks "$work/trace" "${file[$which]}" >> "$work/$which.marks"
  done
done
echo
echo "Where the time goes: median ms after the start of $traced traced runs each (DLL loads and the driver's marks), and the step from the mark before:"
echo
if [ -n "$dpi_mode" ]; then
  echo "| mark | at 100 % ms | step | at 150 % ms | step |"
  echo "|---|---|---|---|---|"
else
  echo "| mark | Installer.exe ms | step | plain window ms | step | large plain window ms | step |"
  echo "|---|---|---|---|---|---|---|"
fi
declare -A previous=([installer]=0 [plain]=0 [large]=0 [installer150]=0)
for m in image user32 base-library gdiplus display-driver comctl32 image-codecs install-worker window paint; do
  row="| $m"
  for which in "${programs[@]}"; do
    at=$(awk -v m="$m" '$1 == m { print $2 }' "$work/$which.marks" | sort -n | median)
    step=-
    if [ "$at" != - ]; then
      step=$(awk -v a="$at" -v b="${previous[$which]}" 'BEGIN { print a - b }')
      previous[$which]=$at
    fi
    row="$row | $at | $step"
  done
  echo "$row |"
done
