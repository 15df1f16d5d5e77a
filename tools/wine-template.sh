#!/usr/bin/env bash
# Makes (once per machine) and prints the template Wine prefix that every test
# run copies. Usage: wine-template.sh [win64|win32]
set -euo pipefail
arch=${1:-win64}
root=${NORVALE_WINE_CACHE:-/var/cache/norvale-installer}
winever=$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_')
template="$root/wineprefix-$winever-$arch"
mkdir -p "$root"
exec 9>"$root/.wineprefix-$arch.lock"
flock 9
if [ ! -f "$template/.ready" ]; then
  rm -rf "$template" "$template.tmp"
  mkdir -p "$template.tmp"
  # No Mono or Gecko: their installers would ask for a display.
  if [ "$arch" = win32 ]; then
    WINEARCH=win32 WINEPREFIX="$template.tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  else
    WINEARCH=win64 WINEPREFIX="$template.tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  fi
  WINEPREFIX="$template.tmp" wineserver -w
  touch "$template.tmp/.ready"
  mv "$template.tmp" "$template"
fi
# The faces the installer's configuration names do not exist under Wine: serve
# them from the fonts tools/deps.sh installs, so that Chinese, Russian and
# Vietnamese texts draw real glyphs. Older templates get this once, here.
if [ ! -f "$template/.fonts-1" ]; then
  for pair in "Microsoft YaHei=WenQuanYi Zen Hei" "Microsoft JhengHei=WenQuanYi Zen Hei" \
              "Segoe UI=DejaVu Sans"; do
    WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ \
      /d "${pair#*=}" /f >/dev/null 2>&1
  done
  WINEPREFIX="$template" wineserver -w
  touch "$template/.fonts-1"
fi
echo "$template"
