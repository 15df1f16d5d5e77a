#!/usr/bin/env bash
# Tray IPC benchmark: ConnectTray, a ping round trip and a bare named-pipe
# round trip between one Wine process and the stand-in tray service, 100 runs
# each, medians printed.
# Usage: bench/trayipc/run.sh [build-folder]   (default: build; build
# norvale_trayipc and standin_tray_service first)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
deps=$(grep '^NORVALE_DEPS_DIR' "$build/CMakeCache.txt" | cut -d= -f2)
for f in "$build/src/trayipc/libnorvale_trayipc.a" "$build/bin/VXTraySvc.exe"; do
  [ -e "$f" ] || { echo "missing $f: build norvale_trayipc and standin_tray_service first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i686-w64-mingw32-g++-posix -O2 -std=c++17 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
  -D_WIN32_WINNT=0x0601 -Wno-deprecated-declarations -I"$repo/src" -I"$build/src/trayipc/gen-cpp" \
  -I"$deps/thrift/include" -I"$deps/thrift-shim/include" -I"$deps/thrift-shim/boost-only" \
  "$repo/bench/trayipc/bench_trayipc.cpp" \
  "$build/src/trayipc/libnorvale_trayipc.a" "$build/src/trayipc/libnorvale_trayipc_contract.a" \
  "$build/src/common/libnorvale_common.a" "$deps/thrift/lib/libthrift.a" \
  -lws2_32 -lshlwapi -ladvapi32 -lshell32 -lversion -static -o "$work/bench_trayipc.exe"
cp "$build/bin/VXTraySvc.exe" "$work/"
"$repo/tools/wine-run.sh" "$work/bench_trayipc.exe" 2>/dev/null | grep -E 'median|answered|failed|did not'
