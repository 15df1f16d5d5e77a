#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and builds the Win32
# dependencies (7-Zip's 7z-only extraction library with its decoder sources and
# archive interfaces, 7-Zip's Win32 console for the benchmark, Apache Thrift's
# libthrift.a, GoogleTest) from Debian's source packages into a
# cache outside the repository, keyed by package version. Idempotent: a warm run
# only checks and returns.
#
# Prints the cache folder on its last line of standard output.
set -euo pipefail

CACHE_ROOT=${NORVALE_DEPS_CACHE:-/var/cache/norvale-installer}
JOBS=$(nproc)
log() { echo "[deps] $*" >&2; }

packages=(
  wine wine32:i386 wine64 xvfb
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64
  cmake make dpkg-dev 7zip thrift-compiler libthrift-dev libboost-dev googletest
  clang-14 libclang-rt-14-dev llvm-14
  libssl-dev openssl liblzma-dev ccache imagemagick x11-apps xdotool xcompmgr nsis hyperfine python3 python3-yaml osslsigncode
  fonts-wqy-zenhei fonts-wqy-microhei fonts-dejavu-core
)

need_apt=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_apt=1
fi
if ! grep -q 'deb-src' /etc/apt/sources.list.d/debian.sources 2>/dev/null; then
  sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  need_apt=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $need_apt = 1 ]; then
  log "installing packages: ${missing[*]:-}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 || apt-get install -y -qq "${missing[@]}" >&2
fi

ver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || apt-cache policy "$1" | awk '/Candidate/{print $2}'; }
# The cache key: the source versions and the cross compiler that built them.
src_ver() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -n 1; }
SEVENZIP_VER=$(src_ver 7zip)
THRIFT_VER=$(src_ver thrift)
GCC_VER=$(ver g++-mingw-w64-i686-posix || true)
[ -n "$GCC_VER" ] || GCC_VER=$(i686-w64-mingw32-g++-posix -dumpfullversion)
# SEVENZIP_RECIPE names how 7-Zip is built here: change it with the recipe so a
# cache built the old way is never taken for the new one.
SEVENZIP_RECIPE=extract7z-1
key=$(printf '%s|%s|%s|%s|%s' "$SEVENZIP_VER" "$THRIFT_VER" "$GCC_VER" "$(ver googletest)" "$SEVENZIP_RECIPE" | md5sum | cut -c1-12)
CACHE="$CACHE_ROOT/deps-$key"
mkdir -p "$CACHE"

toolchain="$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw-i686.cmake"

fetch_source() { # name -> unpacked folder path
  local name=$1 dir="$CACHE/src/$1"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$CACHE/src/$name-dl"
    mkdir -p "$CACHE/src/$name-dl"
    (cd "$CACHE/src/$name-dl" && apt-get source --download-only "$name" >&2)
    local dsc
    dsc=$(ls "$CACHE/src/$name-dl"/*.dsc | head -n 1)
    dpkg-source --no-check -x "$dsc" "$dir" >&2
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# 7-Zip: the 7z-only extraction library (Format7zExtractR: reads 7z archives and
# nothing else, exports CreateObject), stripped, as 7z.dll; 7-Zip's Win32 console
# (Alone7z, 7zr.exe) for the benchmark's floor; the C decoder sources and the
# archive interface headers.
if [ ! -f "$CACHE/7zip/.done" ]; then
  src=$(fetch_source 7zip)
  log "building the 7z extraction library and 7zr.exe from 7zip $SEVENZIP_VER"
  sevenzip_make=(make -j"$JOBS" IS_MINGW=1 CC=i686-w64-mingw32-gcc-posix
    CXX=i686-w64-mingw32-g++-posix RC=i686-w64-mingw32-windres)
  bundles="$src/CPP/7zip/Bundles"
  cp "$(cd "$(dirname "$0")" && pwd)/sevenzip/extract7z.mak" "$bundles/Format7zExtractR/makefile.gcc"
  (cd "$bundles/Format7zExtractR" && "${sevenzip_make[@]}" -f makefile.gcc >&2)
  (cd "$bundles/Alone7z" && "${sevenzip_make[@]}" -f makefile.gcc >&2)
  rm -rf "$CACHE/7zip"
  mkdir -p "$CACHE/7zip"
  i686-w64-mingw32-strip -o "$CACHE/7zip/7z.dll" "$bundles/Format7zExtractR/_o/7zxr.dll"
  i686-w64-mingw32-strip -o "$CACHE/7zip/7zr.exe" "$bundles/Alone7z/_o/7zr.exe"
  ln -s "$src" "$CACHE/7zip/source"
  touch "$CACHE/7zip/.done"
fi

# Thrift: static libthrift.a for Win32 with its headers.
if [ ! -f "$CACHE/thrift/.done" ]; then
  src=$(fetch_source thrift)
  log "building libthrift.a from thrift $THRIFT_VER"
  shim="$CACHE/thrift-shim"
  rm -rf "$shim"; mkdir -p "$shim/boost-only" "$shim/include"
  ln -s /usr/include/boost "$shim/boost-only/boost"
  # Thrift spells Windows headers in mixed case; mingw ships them lower case.
  for h in Windows Shlwapi AccCtrl Aclapi WS2tcpip WinSock2 Winsock2 MSWSock Wincrypt; do
    lower=$(echo "$h" | tr 'A-Z' 'a-z')
    [ -f "/usr/share/mingw-w64/include/$lower.h" ] && echo "#include <$lower.h>" > "$shim/include/$h.h"
  done
  rm -rf "$CACHE/thrift-build"
  cmake -S "$src" -B "$CACHE/thrift-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$CACHE/thrift" \
    -DBoost_INCLUDE_DIR="$shim/boost-only" -DBOOST_ROOT="$shim/boost-only" \
    -DCMAKE_CXX_FLAGS="-I$shim/include" -DCMAKE_C_FLAGS="-I$shim/include" \
    -DBUILD_COMPILER=OFF -DBUILD_C_GLIB=OFF -DBUILD_JAVA=OFF -DBUILD_JAVASCRIPT=OFF \
    -DBUILD_NODEJS=OFF -DBUILD_PYTHON=OFF -DBUILD_TESTING=OFF -DBUILD_TUTORIALS=OFF \
    -DWITH_OPENSSL=OFF -DWITH_LIBEVENT=OFF -DWITH_ZLIB=OFF -DWITH_QT5=OFF \
    -DBUILD_SHARED_LIBS=OFF -DWITH_STDTHREADS=ON >&2
  cmake --build "$CACHE/thrift-build" -j"$JOBS" >&2
  cmake --install "$CACHE/thrift-build" >&2
  touch "$CACHE/thrift/.done"
fi

# The tray contract is generated at build time by Debian's thrift compiler:
# its code must match the cached libthrift it is linked with.
thrift_compiler=$(thrift --version | awk '{print $3}')
thrift_library=${THRIFT_VER%%-*}
thrift_library=${thrift_library#*:}
if [ "$thrift_compiler" != "$thrift_library" ]; then
  log "thrift compiler $thrift_compiler does not match libthrift $thrift_library of the cache"
  exit 1
fi

# GoogleTest for Win32.
if [ ! -f "$CACHE/gtest/.done" ]; then
  log "building GoogleTest for Win32"
  rm -rf "$CACHE/gtest-build"
  cmake -S /usr/src/googletest -B "$CACHE/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$CACHE/gtest" \
    -Dgtest_disable_pthreads=OFF -DBUILD_GMOCK=OFF >&2
  cmake --build "$CACHE/gtest-build" -j"$JOBS" >&2
  cmake --install "$CACHE/gtest-build" >&2
  touch "$CACHE/gtest/.done"
fi

echo "$CACHE"
