#!/usr/bin/env bash
# Builds the Installer.exe of a release from the product's own folder.
#
# Usage: tools/release.sh --product DIR --version X.Y.Z.W --out DIR
#          [--config FILE] [--script FILE] [--signing-keys DIR]
#          [--authenticode PFX [--authenticode-pass FILE]] [--build DIR]
#
# --product       the product's folder as its own build produced it
# --version       the release's version: the installer's version resource and
#                 the version it compares with an installed product
# --config        the installer's configuration (default src/resources/config/installer.ini)
# --script        the maintenance script (default src/resources/maintenance/script.ini)
# --signing-keys  the maker's signing keys (vxsign's PEM files); the product's
#                 files must carry signatures these keys' verifier accepts.
#                 Default: the release build folder's development keys
# --authenticode  the code-signing PFX (default: a development certificate)
# --build         the release's build folder (default build-release)
#
# The folder is checked first: every problem is listed, and nothing is built
# or written to --out while there is one. --out then receives Installer.exe
# (the maker's signature, then Authenticode), its winget manifest, SHA256SUMS,
# the bill of materials and the third-party notices, all at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '4,6p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
product= version= out= config= script= keys= pfx= pfx_pass= build=$top/build-release
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --product) product=$2 ;;
    --version) version=$2 ;;
    --out) out=$2 ;;
    --config) config=$2 ;;
    --script) script=$2 ;;
    --signing-keys) keys=$2 ;;
    --authenticode) pfx=$2 ;;
    --authenticode-pass) pfx_pass=$2 ;;
    --build) build=$2 ;;
    *) echo "release: unknown option $1" >&2; usage ;;
  esac
  shift 2
done
[ -n "$product" ] && [ -n "$version" ] && [ -n "$out" ] || usage
absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
[ -d "$product" ] || { echo "release: $product is not a folder" >&2; exit 1; }
product=$(cd "$product" && pwd)
out=$(absolute "$out")
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ]; then
  echo "release: $out is not empty; a release is written only into a new folder" >&2
  exit 1
fi
# The signing time: SOURCE_DATE_EPOCH when given, else the sources' last
# commit, so that a second run gives the same bytes.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || true)}
options=(-DNORVALE_BUILD_TESTS=OFF -DNORVALE_PRODUCT_DROP="$product" -DNORVALE_RELEASE_VERSION="$version"
         -DNORVALE_SOURCE_DATE_EPOCH="$epoch")
for pair in "config:NORVALE_CONFIG_INI" "script:NORVALE_MAINTENANCE_SCRIPT" \
            "keys:NORVALE_SIGNING_KEYS_DIR" "pfx:NORVALE_AUTHENTICODE_PFX" \
            "pfx_pass:NORVALE_AUTHENTICODE_PASSWORD_FILE"; do
  name=${pair%%:*}
  value=${!name}
  if [ -n "$value" ]; then
    [ -e "$value" ] || { echo "release: $value does not exist" >&2; exit 1; }
    options+=("-D${pair#*:}=$(absolute "$value")")
  else
    options+=("-D${pair#*:}=")
  fi
done

deps=$("$top/tools/deps.sh" | tail -n 1)
# shellcheck source=tools/compiler-cache.sh
. "$top/tools/compiler-cache.sh"
if [ ${#launcher[@]} -gt 0 ]; then
  # The folder maps make an object the same from any checkout and build
  # folder, so a release may take one compiled for another release: the maps
  # name those folders and are left out of the cache's key. Only releases
  # share objects this way (a namespace of their own; a caller may give
  # another): an ordinary build compiles without the maps, and its objects
  # hold its folders.
  export CCACHE_NAMESPACE=${CCACHE_NAMESPACE:-norvale-release} CCACHE_IGNOREOPTIONS="-ffile-prefix-map=*"
fi
cmake -S "$top" -B "$build" -DNORVALE_DEPS_DIR="$deps" "${launcher[@]}" "${options[@]}" >/dev/null
jobs=$(nproc)

# The check, before anything is packed or compiled.
cmake --build "$build" -j"$jobs" --target host_tools norvale_signing_keys >/dev/null
keys_dir=${keys:+$(absolute "$keys")}
keys_dir=${keys_dir:-$build/signing-keys}
python3 "$top/tools/release_drop.py" check --drop "$product" --version "$version" \
  --productfiles "$build/host/productfiles" --vxsign "$build/host/vxsign" --keys "$keys_dir"
echo "release: the product folder passed its check"

cmake --build "$build" -j"$jobs" --target Installer winget_manifest >/dev/null
installer=$build/bin/Installer.exe
"$build/host/vxsign" verify --keys "$keys_dir" "$installer" >/dev/null || {
  echo "release: Installer.exe's own signature does not verify" >&2; exit 1; }

# Everything goes to a folder beside --out first and takes its name only
# when whole.
stage=$(mktemp -d "$(dirname "$out")/.release.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp "$installer" "$stage/Installer.exe"
cp -r "$build/packaging/winget" "$stage/winget"
rm -f "$stage/winget/filled.stamp"
python3 "$top/tools/release_sbom.py" --installer "$stage/Installer.exe" --version "$version" \
  --archive "$build/release/product.7z" --staging "$build/release/staging" \
  --deps "$deps" --sbom "$stage/Installer.cdx.json" --notices "$stage/THIRD-PARTY-NOTICES.txt"
(cd "$stage" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
   xargs -d '\n' sha256sum > SHA256SUMS)
chmod 755 "$stage"
[ -d "$out" ] && rmdir "$out"
mv "$stage" "$out"
trap - EXIT
echo "release: $version written to $out"
(cd "$out" && cat SHA256SUMS)
