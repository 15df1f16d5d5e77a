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
