#!/usr/bin/env bash
# Makes (once per machine) and prints the template Wine prefix that every test
# run copies. Usage: wine-template.sh [win64|win32]
set -euo pipefail
arch=${1:-win64}
root=${NORVALE_WINE_CACHE:-/var/cache/norvale-installer}
winever=$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_')
# Raised whenever the settings below change: a template cached under the old
# name is left alone and a new one is made with them.
settings=2
template="$root/wineprefix-$winever-$arch-s$settings"
mkdir -p "$root"
exec 9>"$root/.wineprefix-$arch.lock"
flock 9
if [ ! -f "$template/.ready" ]; then
  rm -rf "$template" "$template.tmp"
  mkdir -p "$template.tmp"
  export WINEPREFIX="$template.tmp" WINEDEBUG=-all
  # No Mono or Gecko: their installers would ask for a display.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  WINEARCH=$arch wineboot -i >/dev/null 2>&1
  reg_add() { wine reg add "$@" /f >/dev/null 2>&1; }
  # The faces the installer's configuration names do not exist under Wine:
  # serve them from the fonts tools/deps.sh installs, so that Chinese, Russian
  # and Vietnamese texts draw real glyphs.
  for pair in "Microsoft YaHei=WenQuanYi Zen Hei" "Microsoft JhengHei=WenQuanYi Zen Hei" \
              "Segoe UI=DejaVu Sans"; do
    reg_add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}"
  done
  # The test displays have no window manager. Wine waits up to two seconds
  # for one to answer before it hides or destroys a managed window; unmanaged
  # windows are placed, raised and hidden by Wine itself, at once.
  reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
  wineserver -w
  touch "$template.tmp/.ready"
  mv "$template.tmp" "$template"
fi
echo "$template"
