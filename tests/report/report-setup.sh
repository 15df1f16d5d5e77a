#!/usr/bin/env bash
# Starts the test's report endpoint (report_server.py) before the test program
# runs: its port in C:\report\port, its request lines in C:\report\requests.log,
# the referral key pair made here (public key text in C:\report\ref-public.txt,
# the private key outside the Windows drive). The pid is kept for the teardown.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
d="$WINEPREFIX/drive_c/report"
mkdir -p "$d"
openssl genrsa -out "$WINEPREFIX/ref-private.pem" 1024 2>/dev/null
openssl rsa -in "$WINEPREFIX/ref-private.pem" -pubout 2>/dev/null | grep -v -- '-----' | tr -d '\n' \
  > "$d/ref-public.txt"
: > "$d/requests.log"
nohup python3 "$here/report_server.py" "$d/requests.log" "$d/port" "$WINEPREFIX/ref-private.pem" \
  >/dev/null 2>&1 &
echo $! > "$WINEPREFIX/report-server.pid"
for _ in $(seq 1 100); do
  [ -s "$d/port" ] && exit 0
  sleep 0.1
done
echo "report-setup: the server did not start" >&2
exit 1
