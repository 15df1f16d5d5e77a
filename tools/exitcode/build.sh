#!/usr/bin/env bash
# Builds tools/exitcode/exitcode.exe with the mingw cross compiler into the
# machine's cache, once per source version, and prints its path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${NORVALE_WINE_CACHE:-/var/cache/norvale-installer}
key=$(md5sum "$here/exitcode.c" | cut -c1-12)
out="$root/exitcode-$key/exitcode.exe"
if [ ! -f "$out" ]; then
  mkdir -p "$(dirname "$out")"
  tmp=$(mktemp "$out.XXXXXX")
  i686-w64-mingw32-gcc -municode -O2 -s -o "$tmp" "$here/exitcode.c"
  mv -f "$tmp" "$out"  # atomic: parallel runs never see half a file
fi
echo "$out"
