#!/usr/bin/env bash
# Makes the development Authenticode root and code-signing certificate in one
# folder (root.pem, signer.pem, signer.key), once: later runs keep them, so a
# machine that trusts the root once keeps trusting every development build.
# The root's private key is thrown away after it signed the one certificate.
# Usage: authenticode-devcert.sh DIR
set -euo pipefail
dir=$1
[ -s "$dir/root.pem" ] && [ -s "$dir/signer.key" ] && [ -s "$dir/signer.pem" ] && exit 0
mkdir -p "$dir"
work=$(mktemp -d "$dir/.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 3650 -keyout root.key -out root.pem \
  -subj "/O=Norvale/CN=Norvale Vanta Security Development Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -keyout signer.key -out signer.csr \
  -subj "/O=Norvale/CN=Norvale Vanta Security Development Code Signing" 2>/dev/null
cat > signer.ext <<'X'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
X
openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -set_serial "0x$(openssl rand -hex 16)" \
  -days 1825 -sha256 -extfile signer.ext -out signer.pem 2>/dev/null
chmod 600 signer.key
# signer.pem last: its presence is what says the set is whole.
mv root.pem signer.key "$dir/"
mv signer.pem "$dir/"
