#!/usr/bin/env bash
# Drives for the silent checks, made before the test starts: R: an ordinary
# folder (the test marks it removable), S: a tmpfs with 299,999,232 bytes free
# (at most 300,000,000), T: one with 300,003,328 (a page more).
set -euo pipefail
d="$WINEPREFIX/test-drives"
mkdir -p "$d/removable" "$d/small" "$d/roomy"
mount -t tmpfs -o size=$((73242 * 4096)) norvale-small "$d/small"
mount -t tmpfs -o size=$((73243 * 4096)) norvale-roomy "$d/roomy"
ln -sfn "$d/removable" "$WINEPREFIX/dosdevices/r:"
ln -sfn "$d/small" "$WINEPREFIX/dosdevices/s:"
ln -sfn "$d/roomy" "$WINEPREFIX/dosdevices/t:"
# Drive types are read when Wine's mount manager starts: write them, then end
# the wineserver so that the test's own start reads them. The 64-bit view
# is the one Wine's mount manager reads (a 32-bit prefix has only that one).
wine reg add 'HKLM\Software\Wine\Drives' /v r: /d floppy /f /reg:64 >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Drives' /v s: /d hd /f /reg:64 >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Drives' /v t: /d hd /f /reg:64 >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true
