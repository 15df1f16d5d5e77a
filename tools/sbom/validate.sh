#!/usr/bin/env bash
# Validates CycloneDX JSON documents with the CycloneDX library's own strict
# JSON-schema validator (the official schemas ship inside the package),
# installed once from the npm registry into a cache keyed by package.json.
# Usage: tools/sbom/validate.sh FILE...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${NORVALE_DEPS_CACHE:-/var/cache/norvale-installer}
cache=$root/npm-sbom-$(md5sum "$here/package.json" | cut -c1-12)
if [ ! -f "$cache/.done" ]; then
  rm -rf "$cache"; mkdir -p "$cache"
  cp "$here/package.json" "$cache/"
  (cd "$cache" && npm install --no-audit --no-fund --omit=dev --loglevel=error >&2)
  touch "$cache/.done"
fi
NODE_PATH=$cache/node_modules node "$here/validate.cjs" "$@"
