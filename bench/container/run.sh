#!/usr/bin/env bash
# Container benchmark: packs 7z.dll with amzlpack, times its decode under Wine
# (the installer's own decoder and MD5), and compares the MD5 throughput of
# src/common/md5 with the host's md5sum on one file.
# Usage: bench/container/run.sh [build-folder]   (default: build)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
deps=$("$repo/tools/deps.sh" | tail -1)
sdk=$deps/7zip/source/C
dll=$deps/7zip/7z.dll
amzlpack=$build/host/amzlpack
[ -x "$amzlpack" ] || { echo "build the host tools first ($amzlpack)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s%N)
"$amzlpack" "$dll" "$work/7z.dll.amzl"
echo "amzlpack 7z.dll: $(( ($(date +%s%N) - start) / 1000000 )) ms," \
     "$(stat -c %s "$dll") -> $(stat -c %s "$work/7z.dll.amzl") bytes"

# A larger file for throughput: 7z.dll sixteen times over.
for _ in $(seq 16); do cat "$dll"; done > "$work/big.bin"
echo "hash input: $(stat -c %s "$work/big.bin") bytes"

common=(-O2 -std=c++17 -I"$repo/src" "$repo/bench/container/bench_container.cpp" "$repo/src/common/md5.cpp")
g++ "${common[@]}" -o "$work/bench_native"
i686-w64-mingw32-gcc-posix -O2 -c "$sdk/LzmaDec.c" -o "$work/LzmaDec.o"
i686-w64-mingw32-g++-posix "${common[@]}" -isystem "$sdk" -DUNICODE -D_UNICODE \
  "$repo/src/payload/container.cpp" "$work/LzmaDec.o" -static -o "$work/bench_win32.exe"

echo "--- native (host gcc -O2)"
"$work/bench_native" "$work/big.bin"
best=""
for _ in $(seq 5); do
  s=$(date +%s%N); md5sum "$work/big.bin" > /dev/null; t=$(( ($(date +%s%N) - s) / 1000 ))
  [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
done
size=$(stat -c %s "$work/big.bin")
echo "md5sum (host, best of 5, incl. process start): $((best / 1000)) ms, $(( size / best )) MB/s"
md5sum "$work/big.bin"

echo "--- Win32 under Wine (i686 mingw -O2)"
"$repo/tools/wine-run.sh" "$work/bench_win32.exe" "Z:${work//\//\\}\\big.bin" "Z:${work//\//\\}\\7z.dll.amzl"
