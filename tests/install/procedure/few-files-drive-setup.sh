#!/usr/bin/env bash
# D: for the rollback tests, made before the test starts: a tmpfs with room
# for many bytes but only 3,000 files and folders, which the test fills so
# that a copy runs out of room part way.
set -euo pipefail
d="$WINEPREFIX/test-drives/few-files"
mkdir -p "$d"
mount -t tmpfs -o size=2g,nr_inodes=3000 norvale-few-files "$d"
ln -sfn "$d" "$WINEPREFIX/dosdevices/d:"
# Drive types are read when Wine's mount manager starts: write it, then end
# the wineserver so that the test's own start reads it.
wine reg add 'HKLM\Software\Wine\Drives' /v d: /d hd /f /reg:64 >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true
