#!/usr/bin/env bash
# Signs a PE file in place with Authenticode (SHA-256) through osslsigncode,
# with a time stamp when a server is named. It runs after the maker's own
# signature is in the file: Authenticode's entry goes to the end of the
# certificate table, outside what the maker's block covers, while the block
# lies inside what Authenticode covers; signing the other way round would
# break Authenticode.
#
# Usage: authenticode-sign.sh FILE KEY-OPTIONS... [--pass-file F] [--timestamp URL]
#                             [--time UNIX-TIME]   (the signing time; default now)
#   KEY-OPTIONS: --certs PEM --key PEM               (development certificate)
#                --pkcs12 PFX                         (production file)
#                --pkcs11-module SO --certs PEM --key pkcs11:URI
# A failed signing removes FILE, so no unsigned program stays behind looking
# finished and the next build links and signs it again.
set -euo pipefail
file=$1; shift
args=(sign -h sha256 -n "Norvale Vanta Security")
while [ $# -gt 0 ]; do
  case "$1" in
    --certs) args+=(-certs "$2"); shift 2 ;;
    --key) args+=(-key "$2"); shift 2 ;;
    --pkcs12) args+=(-pkcs12 "$2"); shift 2 ;;
    --pkcs11-module) args+=(-pkcs11module "$2"); shift 2 ;;
    --pass-file) args+=(-readpass "$2"); shift 2 ;;
    --timestamp) [ -n "$2" ] && args+=(-ts "$2"); shift 2 ;;
    --time) [ -n "$2" ] && args+=(-time "$2"); shift 2 ;;
    *) echo "authenticode-sign: unknown option $1" >&2; exit 2 ;;
  esac
done
signed="$file.authenticode"
rm -f "$signed"
if ! osslsigncode "${args[@]}" -in "$file" -out "$signed" >/dev/null; then
  echo "authenticode-sign: osslsigncode could not sign $file; removed it" >&2
  rm -f "$signed" "$file"
  exit 1
fi
mv -f "$signed" "$file"
