#!/usr/bin/env bash
# Decoder threads: the installer's own extraction (src/payload with the real
# 7z.dll, bench/install/extract.cpp) of the product archive on one and on two
# threads, and 7-Zip's console 7zr.exe x with -mmt=1 and -mmt=2, taken in turn
# in one warm prefix so that each pair sees the same machine; prints the
# medians and the median of the pairs' ratios.
# Usage: bench/install/threads.sh [build-folder] [pairs]   (defaults: build, 7)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
pairs=${2:-7}
archive=$build/product/tree/product.7z
deps=$("$repo/tools/deps.sh" | tail -n 1)
template=$("$repo/tools/wine-template.sh" win64)
# shellcheck source=bench/install/prefix.sh
source "$(dirname "$0")/prefix.sh"
bench_scratch norvale-threads
export WINEDEBUG=-all
unset DISPLAY

i686-w64-mingw32-g++-posix -O2 -std=c++17 -municode -DUNICODE -D_UNICODE -static -Wall -Wextra \
  -I"$repo/src" -isystem "$deps/7zip/source/CPP" "$repo/bench/install/extract.cpp" \
  "$build/src/payload/libnorvale_payload.a" "$build/src/common/libnorvale_common.a" \
  "$build/liblzma_decoder.a" -lole32 -loleaut32 -luuid -lshell32 -lshlwapi -ladvapi32 -lversion \
  -o "$work/extract.exe"

fresh_prefix
c=$prefix/drive_c
cp "$work/extract.exe" "$deps/7zip/7z.dll" "$deps/7zip/7zr.exe" "$archive" "$c/"
# One untimed round: the archive and the programs into the page cache.
wine 'C:\extract.exe' 'C:\7z.dll' 'C:\product.7z' 'C:\x' 2 >/dev/null
ours() { wine 'C:\extract.exe' 'C:\7z.dll' 'C:\product.7z' 'C:\x' "$1" | tr -d '\r' | cut -d' ' -f2; }
console() {
  local s e
  s=$(now)
  wine 'C:\7zr.exe' x -y "-mmt=$1" '-oC:\y' 'C:\product.7z' >/dev/null
  e=$(now)
  rm -rf "$c/y"
  awk -v s="$s" -v e="$e" 'BEGIN {printf "%.0f", (e - s) * 1000}'
}
: > "$work/ours.txt"; : > "$work/console.txt"
for _ in $(seq "$pairs"); do
  a=$(ours 1); b=$(ours 2)
  echo "$a $b $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", b / a}')" >> "$work/ours.txt"
  a=$(console 1); b=$(console 2)
  echo "$a $b $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", b / a}')" >> "$work/console.txt"
done
col() { cut -d' ' -f"$2" "$1" | median; }
echo "Load: $(uptime | sed 's/.*load average/load average/'); $pairs pairs."
echo
echo "| extraction of product.7z (Wine) | 1 thread ms | 2 threads ms | 2 / 1, median of the pairs |"
echo "|---|---|---|---|"
echo "| installer's extraction (timed inside, archive through an open handle) | $(col "$work/ours.txt" 1) | $(col "$work/ours.txt" 2) | $(col "$work/ours.txt" 3) |"
echo "| 7zr.exe x (whole process) | $(col "$work/console.txt" 1) | $(col "$work/console.txt" 2) | $(col "$work/console.txt" 3) |"
