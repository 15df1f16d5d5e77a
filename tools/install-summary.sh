#!/usr/bin/env bash
# Describes what an install left in a Wine prefix: the install folder with its
# file count and size, the uninstall entry, the product's services and whether
# they run, and the shortcuts. Runs as wine-run.sh's NORVALE_PREFIX_INSPECT hook,
# right after the installer ends and before the prefix's wineserver is stopped,
# so that a running service is seen running. Writes to NORVALE_SUMMARY_FILE.
set -uo pipefail
out=${NORVALE_SUMMARY_FILE:?}
: "${WINEPREFIX:?}"
entry='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NorvaleVantaSecurity'

# One REG_SZ value of a key in the 32-bit view, where a 32-bit installer writes.
reg_value() {
  wine reg query "$1" /v "$2" /reg:32 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | head -n 1
}

{
  folder=$(reg_value "$entry" InstallLocation)
  if [ -z "$folder" ]; then
    echo "  install folder   none (no uninstall entry)"
  else
    host=$(wine winepath -u "$folder" 2>/dev/null | tr -d '\r')
    count=$(find "$host" -type f 2>/dev/null | wc -l)
    bytes=$(du -sb "$host" 2>/dev/null | cut -f1)
    echo "  install folder   $folder"
    echo "  files            $count files, $(numfmt --to=iec --suffix=B "${bytes:-0}")"
  fi
  name=$(reg_value "$entry" DisplayName)
  version=$(reg_value "$entry" DisplayVersion)
  publisher=$(reg_value "$entry" Publisher)
  echo "  uninstall entry  ${name:-none}${version:+ $version}${publisher:+, published by $publisher}"

  # The product's services are those whose program lies in the install folder.
  services=""
  if [ -n "$folder" ]; then
    folder_lc=$(printf '%s' "$folder" | tr 'A-Z' 'a-z')
    folder_lc=${folder_lc%\\}
    while read -r service; do
      state=$(wine sc query "$service" 2>/dev/null | tr -d '\r' | awk '/STATE/{print tolower($4)}')
      services+="${services:+, }$service (${state:-not known})"
    # The folder goes through the environment: awk -v would read its backslashes as escapes.
    done < <(wine reg query 'HKLM\System\CurrentControlSet\Services' /s 2>/dev/null | tr -d '\r' |
             FOLDER="$folder_lc" awk '
      /^HKEY/ { n = split($0, p, "\\"); key = p[n] }
      /ImagePath/ { line = tolower($0); if (index(line, ENVIRON["FOLDER"] "\\")) print key }')
  fi
  echo "  services         ${services:-none}"

  shortcuts=$(cd "$WINEPREFIX/drive_c" && find users ProgramData -name '*.lnk' 2>/dev/null | sort)
  if [ -z "$shortcuts" ]; then
    echo "  shortcuts        none"
  else
    first=1
    while IFS= read -r link; do
      label="shortcuts       "; [ $first = 1 ] || label="                "
      echo "  $label C:\\${link//\//\\}"
      first=0
    done <<< "$shortcuts"
  fi
} > "$out"
