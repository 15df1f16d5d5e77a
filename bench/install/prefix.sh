# shellcheck shell=bash
# Sourced by the install benchmarks: fresh Wine prefixes from the template
# (in $template) for each timed run, and the small measures they share.
now() { date +%s.%N; }
# The latest change time (ctime: set by every write, also when a copy keeps
# the source's modification time) of the files below a folder.
last_change() { find "$1" -type f -printf '%C@\n' | sort -n | tail -n 1; }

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

# The phases of one logged silent install, in seconds, from its /log file:
# start-up, codec library and archive written, extraction, stopping the
# product (seeds and maintenance script), copy, final steps (registration to
# the manifest), the services step, the silent window's linger with the
# finish step, the end (report, stops, work-folder removal, process exit),
# and the payload as a whole (written + extracted).
# The log counts milliseconds from its own start; the manifest's change time
# (the manifest is written just before its log line) ties that to this clock.
# Usage: split_log <log> <start, epoch s> <updatecfg.ini ctime> <wall s>
split_log() {
  awk -v start="$2" -v manifest="$3" -v wall="$4" '
    $3 == "payload" && $4 == "work" { w0 = $1 }
    $3 == "payload" && $4 == "extraction" { x0 = $1 }
    $3 == "payload" && / files extracted/ { x1 = $1 }
    $3 == "copy" && $4 == "copying" { c0 = $1 }
    $3 == "copy" && $4 == "every" { c1 = $1 }
    $3 == "manifest" { m1 = $1 }
    $3 == "services" { s1 = $1 }
    $3 == "finish" && !f1 { f1 = $1 }
    END {
      if (!x0) x0 = w0  # a build whose extraction logs no start: all in "extraction"
      origin = manifest - m1 / 1000
      printf "%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", origin - start + w0 / 1000,
        (x0 - w0) / 1000, (x1 - x0) / 1000, (c0 - x1) / 1000, (c1 - c0) / 1000,
        (m1 - c1) / 1000, (s1 - m1) / 1000, (f1 - s1) / 1000, wall - (origin - start) - f1 / 1000,
        (x1 - w0) / 1000
    }' "$1"
}

# The script's scratch folder ($work), removed at its end together with a
# prefix still in use.
bench_scratch() {  # name
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  prefix=""
  trap bench_cleanup EXIT
}
bench_cleanup() {
  if [ -n "$prefix" ]; then drop_prefix; fi
  rm -rf "$work"
}
