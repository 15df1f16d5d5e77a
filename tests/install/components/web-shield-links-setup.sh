#!/usr/bin/env bash
# The web-shield removal rows, made before the test starts: one %APPDATA% per
# row under C:\shield_rows, whose first Firefox profile holds the old
# extension folder. Wine 8 makes no link from CreateSymbolicLinkW, so the
# links that stand in for a user's junctions are Unix symbolic links made
# here; each points at a victim folder beside the row's %APPDATA%.
set -euo pipefail
rows="$WINEPREFIX/drive_c/shield_rows"
id="webshield@norvale.com"
for row in plain folder_is_link folder_link_inside file_link_inside empty_folder_link_inside \
           busy_restart_allowed busy_in_users_folder; do
  r="$rows/$row"
  firefox="$r/AppData/Mozilla/Firefox"
  ext="$firefox/Profiles/p.default/extensions/$id"
  mkdir -p "$r/victim/inner" "$r/victim_empty" "$(dirname "$ext")"
  printf 'victim\n' > "$r/victim/v.txt"
  printf 'victim\n' > "$r/victim/inner/w.txt"
  printf '[Profile0]\r\nPath=Profiles/p.default\r\n' > "$firefox/profiles.ini"
  case "$row" in
    folder_is_link) ln -s "$r/victim" "$ext"; continue ;;
  esac
  mkdir -p "$ext/sub"
  printf 'own\n' > "$ext/own.txt"
  printf 'own\n' > "$ext/sub/b.txt"
  case "$row" in
    plain) printf 'own\n' > "$ext/ro.txt"; chmod a-w "$ext/ro.txt" ;;
    folder_link_inside) ln -s "$r/victim" "$ext/sub/linked" ;;
    file_link_inside) ln -s "$r/victim/v.txt" "$ext/v.txt" ;;
    empty_folder_link_inside) ln -s "$r/victim_empty" "$ext/empty" ;;
    busy_*) printf 'own\n' > "$ext/busy.txt" ;;
  esac
done
