#!/usr/bin/env bash
# Runs one Windows program under Wine in a fresh prefix made from the cached
# template, optionally on its own Xvfb display, with a time limit; cleans up the
# prefix, its wineserver and the display on every path and returns the
# program's exit code.
#
# Wine gives the shell only the low 8 bits of a Windows exit code, so the
# program runs under tools/exitcode (built here once per machine), which reads
# the whole 32-bit code on the Windows side. A nonzero code is printed as
# "wine-run: exit code N"; the status of this script is N when it fits in 8
# bits and nonzero, else 1 (0 only for 0). NORVALE_EXIT_CODE_FILE, when set,
# names a file that receives the whole code.
#
# Usage: wine-run.sh [--display] [--arch win64|win32] [--timeout SECONDS]
#                    [--keep-prefix DIR] program.exe [args...]
# The environment variable NORVALE_PREFIX_SETUP may name a script that runs
# with WINEPREFIX set before the program starts (registry or drive fixtures);
# NORVALE_PREFIX_TEARDOWN one that runs before the prefix is removed (unmounts);
# NORVALE_PREFIX_INSPECT one that runs right after the program ends, while what
# it started (services, the product) still runs in the prefix.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
display=0 arch=win64 limit=300 keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1; shift ;;
    --arch) arch=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --keep-prefix) keep=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [options] program.exe [args...]" >&2; exit 2; }

template=$("$here/wine-template.sh" "$arch") || { echo "wine-run: no template prefix" >&2; exit 2; }
launcher=$("$here/exitcode/build.sh") || { echo "wine-run: no exit code launcher" >&2; exit 2; }
# The prefix: the template seen through an overlay (nothing copied; what the
# run writes lands in its own upper layer) where this machine allows the mount,
# else a copy of the template. NORVALE_PREFIX_COPY=1 forces the copy.
work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-wine.XXXXXX")
prefix=$work/prefix
mkdir -p "$work/upper" "$work/work" "$prefix"
overlay=0
xvfb_pid=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  if [ -n "${NORVALE_PREFIX_TEARDOWN:-}" ]; then
    WINEPREFIX="$prefix" "$NORVALE_PREFIX_TEARDOWN" >/dev/null 2>&1 || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "$keep" ]; then
    rm -rf "$keep"
    if [ $overlay = 1 ]; then cp -a "$prefix" "$keep"; else mv "$prefix" "$keep"; fi
  fi
  if [ $overlay = 1 ]; then umount "$prefix" 2>/dev/null || umount -l "$prefix"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ "${NORVALE_PREFIX_COPY:-0}" != 1 ] &&
   mount -t overlay overlay -o "lowerdir=$template,upperdir=$work/upper,workdir=$work/work" \
     "$prefix" 2>/dev/null; then
  overlay=1
else
  cp -a "$template/." "$prefix/" || { echo "wine-run: cannot copy the template prefix" >&2; exit 2; }
fi

# winemenubuilder would turn every shortcut the installer makes into a menu
# entry of this machine's desktop (and hold the link's target open meanwhile).
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[ "$arch" = win32 ] && export WINEARCH=win32

if [ $display = 1 ]; then
  # shellcheck source=tools/xvfb-display.sh
  . "$here/xvfb-display.sh"
  start_xvfb || { echo "wine-run: no X display could be started" >&2; exit 2; }
else
  unset DISPLAY
fi

if [ -n "${NORVALE_PREFIX_SETUP:-}" ]; then
  "$NORVALE_PREFIX_SETUP" || { echo "wine-run: prefix setup failed" >&2; exit 2; }
fi

# Windows paths for the launcher: Wine maps / to drive Z:.
windows_path() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
program=$1; shift
[ -f "$program" ] && program=$(windows_path "$program")
code_file="$prefix/exit-code.txt"
timeout --kill-after=10 "$limit" wine "$launcher" "$(windows_path "$code_file")" "$program" "$@"
rc=$?
[ -n "${NORVALE_PREFIX_INSPECT:-}" ] && "$NORVALE_PREFIX_INSPECT"
if [ $rc = 124 ] || [ $rc = 137 ]; then
  echo "wine-run: timed out after ${limit}s" >&2
  exit 124
fi
if [ $rc != 0 ] || ! read -r code < "$code_file" 2>/dev/null; then
  echo "wine-run: the program could not be run (launcher status $rc)" >&2
  exit 2
fi
code=${code%$'\r'}
[ -n "${NORVALE_EXIT_CODE_FILE:-}" ] && echo "$code" > "$NORVALE_EXIT_CODE_FILE"
[ "$code" = 0 ] && exit 0
echo "wine-run: exit code $code" >&2
[ "$code" -lt 256 ] && exit "$code"
exit 1
