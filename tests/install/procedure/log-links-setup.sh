#!/usr/bin/env bash
# Links in a log folder anyone may write to, made before the test starts (a
# Windows program under Wine cannot make a Unix symlink, which Wine shows as
# a link): a name leading into the system folder where nothing is yet, a name
# leading to an existing file of someone else, and a folder leading to
# another folder. The victims hold known text.
set -euo pipefail
c="$WINEPREFIX/drive_c"
mkdir -p "$c/Shared logs" "$c/Victim"
printf 'victim\n' >"$c/Victim/victim.txt"
ln -sfn "../windows/system32/norvale_victim.log" "$c/Shared logs/into system.log"
ln -sfn "../Victim/victim.txt" "$c/Shared logs/onto file.log"
ln -sfn "../Victim" "$c/Shared logs/linked folder"
