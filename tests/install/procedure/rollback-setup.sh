#!/usr/bin/env bash
# The rollback tests' prefix: the few-files D: drive, and links a standard
# user could have planted before a fresh install, made as Unix symbolic links
# inside the prefix's C: drive (Wine shows them as reparse points; Windows
# processes under Wine cannot make working ones):
#   C:\LinkedRollback\Vanta Security\~NorvaleRollback -> C:\VictimOfTheRollback
#   C:\PlantedJournal\Vanta Security\sys              -> C:\SystemStandIn
set -euo pipefail
"$(dirname "$0")/few-files-drive-setup.sh"
c="$WINEPREFIX/drive_c"
mkdir -p "$c/VictimOfTheRollback" "$c/SystemStandIn" "$c/LinkedRollback/Vanta Security" \
  "$c/PlantedJournal/Vanta Security"
printf "someone else's" > "$c/VictimOfTheRollback/precious.txt"
printf "the system's" > "$c/SystemStandIn/victim.dll"
ln -s ../../VictimOfTheRollback "$c/LinkedRollback/Vanta Security/~NorvaleRollback"
ln -s ../../SystemStandIn "$c/PlantedJournal/Vanta Security/sys"
