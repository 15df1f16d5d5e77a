#!/usr/bin/env bash
# A screen at 150 % (144 DPI) for the whole prefix, set before the test starts:
# Wine reads the resolution when a process starts, so the wineserver is ended
# and the test (and the installer it starts) read it afresh.
set -euo pipefail
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true
