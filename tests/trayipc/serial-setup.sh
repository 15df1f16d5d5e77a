#!/usr/bin/env bash
# Gives the prefix's drive C: a known volume serial before the test starts:
# Wine's mount manager reads it from this file when it first sees the drive.
set -euo pipefail
printf '5ead0c17\n' > "$WINEPREFIX/drive_c/.windows-serial"
