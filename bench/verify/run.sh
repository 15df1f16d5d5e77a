#!/usr/bin/env bash
# Image verifier benchmark: block-signs a 1 MB and a 30 MB image with vxsign,
# times VerifyImageSignature and the project's SHA-256 and MD5 under Wine, and
# the host's sha256sum and md5sum on the same files in the same run.
# Usage: bench/verify/run.sh [build-folder]   (default: build; build the
# norvale_imagehlp and image_fixture targets first)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
vxsign=$build/host/vxsign
keys=$build/signing-keys
fixture=$build/bin/image_fixture.dll
for f in "$vxsign" "$keys/block.pem" "$fixture" "$build/src/payload/image/libnorvale_imagehlp.a"; do
  [ -e "$f" ] || { echo "missing $f: build norvale_imagehlp and image_fixture first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Images: the fixture library with a deterministic overlay, then the block.
for mb in 1 30; do
  python3 - "$fixture" "$work/image_${mb}mb.dll" "$mb" <<'PY'
import random, sys
src, dst, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, 'rb').read()
rng = random.Random(mb)
data += rng.randbytes(mb * 1024 * 1024 - len(data) - 664)
open(dst, 'wb').write(data)
PY
  "$vxsign" sign --keys "$keys" --carrier block "$work/image_${mb}mb.dll"
done

i686-w64-mingw32-g++-posix -O2 -std=c++17 -municode -DUNICODE -D_UNICODE -I"$repo/src" \
  "$repo/bench/verify/bench_verify.cpp" \
  "$build/src/payload/image/libnorvale_imagehlp.a" "$build/src/common/libnorvale_common.a" \
  -ladvapi32 -lshlwapi -lversion -lshell32 -static -o "$work/bench_verify.exe"

best_of_5() {  # prints the best wall time in microseconds of "$@"
  local best="" s t
  for _ in 1 2 3 4 5; do
    s=$(date +%s%N); "$@" > /dev/null; t=$(( ($(date +%s%N) - s) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

echo "--- host tools (best of 5, including process start)"
for mb in 1 30; do
  f=$work/image_${mb}mb.dll
  size=$(stat -c %s "$f")
  for tool in sha256sum md5sum; do
    us=$(best_of_5 "$tool" "$f")
    echo "image_${mb}mb.dll $tool: $((us / 1000)).$(( (us % 1000) / 100 )) ms, $(( size / us )) MB/s"
  done
done

echo "--- installer verifier under Wine (i686 mingw -O2)"
args=()
for mb in 1 30; do args+=("Z:${work//\//\\}\\image_${mb}mb.dll"); done
"$repo/tools/wine-run.sh" "$work/bench_verify.exe" "${args[@]}"
