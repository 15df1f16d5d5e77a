#!/usr/bin/env bash
# Renders the toolkit gallery under Xvfb, with xcompmgr composing the layered
# shadow's partial alpha, and saves the window and its shadow as a PNG.
#
# Usage: tools/render-toolkit.sh [build-folder] [output.png]
#        (defaults: build, docs/images/toolkit.png; build the toolkit_gallery target first)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=${2:-$top/docs/images/toolkit.png}
gallery="$build/bin/toolkit_gallery.exe"
[ -f "$gallery" ] || { echo "render-toolkit: no $gallery (cmake --build $build --target toolkit_gallery)" >&2; exit 2; }
command -v xcompmgr >/dev/null || { echo "render-toolkit: xcompmgr is missing (tools/deps.sh installs it)" >&2; exit 2; }

template=$("$top/tools/wine-template.sh" win64) || exit 2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/norvale-gallery.XXXXXX")
xvfb_pid="" comp_pid=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  [ -n "$comp_pid" ] && kill "$comp_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cp -a "$template/." "$prefix/" || exit 2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# shellcheck source=tools/xvfb-display.sh
. "$top/tools/xvfb-display.sh"
start_xvfb +extension Composite || { echo "render-toolkit: no X display could be started" >&2; exit 2; }
xcompmgr >/dev/null 2>&1 &
comp_pid=$!

# Fonts smoothed with ClearType, as Windows 10 draws them by default (set on
# the display the gallery will use: the first wine command starts the session).
for value in 'FontSmoothing /t REG_SZ /d 2' 'FontSmoothingType /t REG_DWORD /d 2' \
             'FontSmoothingGamma /t REG_DWORD /d 1400' 'FontSmoothingOrientation /t REG_DWORD /d 1'; do
  # shellcheck disable=SC2086
  wine reg add 'HKCU\Control Panel\Desktop' /v $value /f >/dev/null 2>&1 || exit 2
done

ready="$prefix/drive_c/gallery-ready"
wine "$gallery" 'C:\gallery-ready' >/dev/null 2>&1 &
for _ in $(seq 1 600); do [ -e "$ready" ] && break; sleep 0.1; done
[ -e "$ready" ] || { echo "render-toolkit: the gallery did not get ready" >&2; exit 1; }
sleep 0.5
mkdir -p "$(dirname "$out")"
# The window is at (72, 100), 880 x 540; its shadow reaches 20 pixels further.
import -window root -crop 920x580+52+80 +repage "$out" || exit 1
echo "render-toolkit: wrote $out"
