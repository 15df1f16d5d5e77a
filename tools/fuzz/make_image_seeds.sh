#!/usr/bin/env bash
# Makes the image target's seeds: a tiny Win32 image with the 128-byte RCDATA
# 864 resource, signed once per carrier with a throw-away key set, and the
# public halves of that set as the target's key source. The private keys are
# deleted: the seeds only need to verify, and fresh ones come from a new run.
# Usage: tools/fuzz/make_image_seeds.sh <vxsign>
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
vxsign=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$top/tests/fuzz/corpus/image
mkdir -p "$corpus"

printf 'int start(void) { return 0; }\n' >"$work/tiny.c"
{
  printf '864 RCDATA\n{\n'
  for _ in $(seq 15); do printf '  0x0000, 0x0000, 0x0000, 0x0000,\n'; done
  printf '  0x0000, 0x0000, 0x0000, 0x0000\n}\n'
} >"$work/tiny.rc"
i686-w64-mingw32-windres "$work/tiny.rc" -O coff -o "$work/tiny.res"
i686-w64-mingw32-gcc -Os -s -nostdlib -Wl,-e,_start -Wl,--file-alignment,512 \
  -o "$work/tiny.exe" "$work/tiny.c" "$work/tiny.res"

"$vxsign" genkeys "$work/keys" >/dev/null
"$vxsign" pubsource "$work/keys" "$top/tests/fuzz/image_keys_fuzz.cpp"
for carrier in block cert1 cert2 cert3 resource; do
  "$vxsign" sign --keys "$work/keys" --carrier "$carrier" --out "$corpus/signed-$carrier.exe" "$work/tiny.exe" >/dev/null
done
cp "$work/tiny.exe" "$corpus/unsigned.exe"
ls -l "$corpus"
