#!/usr/bin/env bash
# Update benchmark: the silent update of the whole product over an installed
# one (`Installer.exe /s` after `Installer.exe /s:C:\Apps\` in the same
# prefix), by this build's installer and, paired run by run, by another
# installer (an earlier build) on the same machine. Each run gets a fresh copy
# of the template prefix and an untimed fresh install first; only the update
# is timed. The two installers alternate so that a drift of the machine's
# speed moves both; the ratio is taken pair by pair.
# Usage: bench/install/update.sh <other Installer.exe> [build-folder] [runs]
#        (defaults: build, 5)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
other=$(realpath "${1:?usage: update.sh <other Installer.exe> [build] [runs]}")
build=$(cd "${2:-$repo/build}" && pwd)
runs=${3:-5}
installer=$build/bin/Installer.exe
[ -f "$installer" ] && [ -f "$other" ] || { echo "no $installer or $other" >&2; exit 2; }
template=$("$repo/tools/wine-template.sh" win64)
# shellcheck source=bench/install/prefix.sh
source "$(dirname "$0")/prefix.sh"
bench_scratch norvale-bench-update
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY


# One update by `$1`: "<wall s> <start to last file s>".
update_run() {
  fresh_prefix
  cp "$1" "$prefix/drive_c/Installer.exe"
  wine "C:\\Installer.exe" '/s:C:\Apps\' >/dev/null 2>&1
  local folder="$prefix/drive_c/Apps/Vanta Security" start end
  [ -f "$folder/VIRiziRozo.exe" ] || { echo "the fresh install failed" >&2; exit 1; }
  start=$(now)
  wine "C:\\Installer.exe" /s >/dev/null 2>&1
  end=$(now)
  awk -v s="$start" -v e="$end" -v l="$(last_change "$folder")" \
    'BEGIN {printf "%.3f %.3f\n", e - s, l - s}'
  drop_prefix
}

: > "$work/pairs.txt"
for i in $(seq "$runs"); do
  read -r a_wall a_work < <(update_run "$installer")
  read -r b_wall b_work < <(update_run "$other")
  echo "$a_wall $a_work $b_wall $b_work" >> "$work/pairs.txt"
  echo "round $i: this build $a_wall s ($a_work s to the last file), other $b_wall s ($b_work s)" >&2
done

col() { awk -v c="$1" '{print $c}' "$work/pairs.txt" | median; }
ratio() { awk -v a="$1" -v b="$2" '{printf "%.4f\n", $a / $b}' "$work/pairs.txt" | median; }
echo "| update | wall s (median of $runs) | start to last installed file s |"
echo "|---|---|---|"
echo "| this build | $(col 1) | $(col 2) |"
echo "| other installer | $(col 3) | $(col 4) |"
echo "| ratio, median of the pairs | $(ratio 1 3) | $(ratio 2 4) |"
