#!/usr/bin/env bash
# What a person waits for between pressing the install button and seeing the
# install finished: Installer.exe with its window, beside an NSIS installer
# of the same files with its pages (tools/nsis_peer.py --pages), both under
# Wine on an Xvfb display, driven by bench/ui/install_click.cpp with real
# mouse input and read as a screen reader reads them. Each run gets a fresh
# copy of the template prefix whose wineserver and desktop are already up;
# the two installers take turns, the first of each round alternating. Prints
# the medians, the ratio Installer.exe / NSIS, and Installer.exe's interval
# split by its install log with the fixed waits inside it named.
# Usage: bench/ui/install_click.sh [build-folder] [runs]   (defaults: build, 5)
# Exits non-zero when any run fails.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${2:-5}
installer=$build/bin/Installer.exe
archive=$build/product/tree/product.7z
[ -f "$installer" ] && [ -f "$archive" ] || { echo "build Installer first ($installer)" >&2; exit 2; }

# shellcheck source=bench/install/prefix.sh
source "$repo/bench/install/prefix.sh"
# shellcheck source=tools/xvfb-display.sh
source "$repo/tools/xvfb-display.sh"
bench_scratch norvale-click
xvfb_pid=""
keeper=""
cleanup() {
  end_run
  bench_cleanup
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; fi
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cxx=(i686-w64-mingw32-g++-posix -O2 -std=c++17 -municode -DUNICODE -D_UNICODE -static -Wall -Wextra)
"${cxx[@]}" -I"$repo/src" -I"$repo/tests" "$repo/bench/ui/install_click.cpp" \
  "$repo/bench/ui/process_clock.cpp" "$repo/tests/ui/window_driver.cpp" \
  "$repo/tests/ui/screen_reader_client.cpp" "$repo/tests/ui/win_event_recorder.cpp" -loleacc -lole32 -loleaut32 -luuid -lgdi32 \
  -o "$work/install_click.exe"
"${cxx[@]}" -mwindows "$repo/bench/ui/plain_window.cpp" -o "$work/plain_window.exe"
python3 "$repo/tools/nsis_peer.py" --pages "$archive" "$work/peer.exe"

template=$("$repo/tools/wine-template.sh" win64)
# winemenubuilder would turn the installer's shortcuts into menu entries of this machine.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
start_xvfb || { echo "no free X display" >&2; exit 2; }

# A fresh prefix with the driver and the programs in C:\bench, its wineserver
# up and a hidden window keeping Wine's desktop process up, as a Windows
# desktop is, so that no run pays for starting it.
begin_run() {
  fresh_prefix
  mkdir -p "$prefix/drive_c/bench"
  cp "$work/install_click.exe" "$work/plain_window.exe" "$installer" "$work/peer.exe" \
    "$prefix/drive_c/bench/"
  wine 'C:\bench\plain_window.exe' /hidden >/dev/null 2>&1 &
  keeper=$!
  wine cmd /c exit >/dev/null 2>&1 || true
}
end_run() {
  if [ -n "$prefix" ]; then drop_prefix; fi
  if [ -n "$keeper" ]; then wait "$keeper" 2>/dev/null || true; fi
  keeper=""
}

# The files under a Windows folder of the prefix (C:\... as the log names it).
files_in() { { find "$prefix/drive_c/$(printf '%s' "${1#?:\\}" | tr '\\' '/')" -type f 2>/dev/null || true; } | wc -l; }

# Installer.exe's interval split by its log (ms): the request's arrival at
# the worker to the last progress, then its parts: seeds and maintenance
# script, copy, final steps to the manifest, the services step's work, its
# fixed settle wait; last, the rest of click to finished (the click's way to
# the worker, the window's handling of the last progress).
# Usage: worker_split <log> <click to finished ms>
worker_split() {
  awk -v finished="$2" '
    $3 == "install" && $4 == "install" && !r { r = $1 }
    $3 == "copy" && $4 == "copying" { c0 = $1 }
    $3 == "copy" && $4 == "every" { c1 = $1 }
    $3 == "manifest" { m = $1 }
    $3 == "services" && /services installed/ { s0 = $1 }
    $3 == "services" && (/service program runs/ || /did not start/) { s1 = $1 }
    END {
      if (r && s1) printf "%d %d %d %d %d %d %d\n", s1 - r, c0 - r, c1 - c0, m - c1, s0 - m, s1 - s0,
        finished - (s1 - r)
    }' "$1"
}

failed=0
: > "$work/installer.txt"; : > "$work/nsis.txt"; : > "$work/split.txt"; : > "$work/pairs.txt"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
finished=""  # the last run's click to finished, empty when it failed
# Keeps one run's driver line with the count of the files in its install
# folder, and its click to finished in $finished; false when the run failed
# (which fails the benchmark).
record() {  # run label file line folder
  finished=""
  if [ -z "$4" ] || [[ $4 != *" exit=0" ]]; then
    echo "run $1 $2 failed: ${4:-no result} $(cat "$work/stderr")" >&2
    failed=1
    return 1
  fi
  local n; n=$(files_in "$5")
  echo "run $1 $2: $4 files=$n" >&2
  echo "$4 files=$n" >> "$3"
  finished=$(sed -n 's/.*finished_ms=\([0-9.]*\).*/\1/p' <<< "$4")
}
drive() {  # driver arguments
  timeout 600 wine 'C:\bench\install_click.exe' "$@" 2>"$work/stderr" | tr -d '\r' |
    grep 'finished_ms=' || true
}
run_installer() {
  begin_run
  local line folder log=$prefix/drive_c/click.log
  line=$(drive installer 'C:\click.log' -- 'C:\bench\Installer.exe' '/log:C:\click.log')
  folder=$(cat "$log" 2>/dev/null | tr -d '\r' |
    awk '$3 == "install" && $4 == "install" { sub(/.* install folder /, ""); print; exit }' || true)
  if record "$1" Installer.exe "$work/installer.txt" "$line" "$folder"; then
    tr -d '\r' < "$log" > "$work/click.log"
    if ! grep -q "the service program runs" "$work/click.log"; then
      echo "run $1: the service program did not start: more 1000 ms waits came after the services step" >&2
    fi
    worker_split "$work/click.log" "$finished" >> "$work/split.txt"
  fi
  end_run
}
run_nsis() {
  begin_run
  record "$1" NSIS "$work/nsis.txt" "$(drive nsis -- 'C:\bench\peer.exe')" 'C:\Peer\Vanta Security' || true
  end_run
}
for round in $(seq "$runs"); do
  if [ $((round % 2)) = 1 ]; then
    run_installer "$round"; i=$finished; run_nsis "$round"; n=$finished
  else
    run_nsis "$round"; n=$finished; run_installer "$round"; i=$finished
  fi
  # The pair of this round, when both ran.
  if [ -n "$i" ] && [ -n "$n" ]; then awk -v i="$i" -v n="$n" 'BEGIN { printf "%.3f\n", i / n }' >> "$work/pairs.txt"; fi
done

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" "$2" | sort -n; }
mid() {  # [printf format of a mean of two]
  awk -v f="${1:-%.1f}" '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf f "\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
range() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s to %s", lo, hi; else print "-" }'; }
row() {  # label file
  printf "| %s | %s | %s | %s | %s | %s |\n" "$1" "$(field ready_ms "$2" | mid)" \
    "$(field response_ms "$2" | mid)" "$(field finished_ms "$2" | mid)" \
    "$(field finished_ms "$2" | range)" "$(field files "$2" | mid %.0f)"
}
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(wine --version), median of $runs runs each" \
  "($(wc -l < "$work/installer.txt") and $(wc -l < "$work/nsis.txt") succeeded), load average" \
  "$load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end:"
echo
echo "| installer | start to ready for the click (its work before it, then 0.5 s idle) ms | click to first reaction ms | click to finished ms | finished ms, range | files installed |"
echo "|---|---|---|---|---|---|"
row "Installer.exe (archive extracted before the click)" "$work/installer.txt"
row "NSIS, LZMA solid, directory and progress pages" "$work/nsis.txt"
echo
i=$(field finished_ms "$work/installer.txt" | mid)
n=$(field finished_ms "$work/nsis.txt" | mid)
awk -v i="$i" -v n="$n" 'BEGIN { if (n > 0) printf "Installer.exe / NSIS, click to finished: %.2f (medians)", i / n }'
echo ", $(sort -n "$work/pairs.txt" | mid %.3f) (median of the rounds' ratios)"
echo
# The fixed waits on the path from the click to the finished state of a fresh
# install: only the services step's settle wait sleeps there (the maintenance
# script's grace and its kill waits, the service program's stop and kill
# waits run only when something of the product was running; the end-of-install
# timer, the product's readiness wait and the start of the product come after
# the finished state).
col() { cut -d' ' -f"$1" "$work/split.txt" | sort -n | mid; }
echo "Installer.exe's click to finished split by its install log (median ms of each part on its own):"
echo
echo "| part | ms |"
echo "|---|---|"
echo "| worker: the install request's arrival to the last progress | $(col 1) |"
echo "| - seeds and maintenance script (nothing of the product runs: no fixed wait) | $(col 2) |"
echo "| - copy into the install folder | $(col 3) |"
echo "| - final steps: registration, components, manifest | $(col 4) |"
echo "| - services step: the old service stopped, the service program registered and started | $(col 5) |"
echo "| - **fixed wait**: 1000 ms sleep before the service program is looked for (CInstallProc::WaitForServiceProgram, src/install/procedure/install_steps.cpp) | $(col 6) |"
echo "| the rest: the click's way to the worker, the window's handling of the last progress | $(col 7) |"
echo
echo "NSIS has no fixed wait between its click and its finished page."
exit "$failed"
