# Sourced by the build scripts: a compiler cache beside the dependency cache,
# so a clean build of unchanged sources (a fresh clone, another work tree)
# takes its objects from there. Sets `launcher` to the CMake options that use
# it (empty when ccache is not installed). Expects `top` (the checkout).
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${NORVALE_DEPS_CACHE:-/var/cache/norvale-installer}/ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
  # The same sources in another folder give the same objects.
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
