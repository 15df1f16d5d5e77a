#!/usr/bin/env bash
# tools/wine-run.sh reports a program's whole 32-bit exit code and hands it
# its arguments unchanged. Usage: wine_run_test.sh WINE-RUN EXIT-WITH.EXE
set -uo pipefail
wine_run=$1 program=$2
failed=0
code_file=$(mktemp)
trap 'rm -f "$code_file"' EXIT

# exit code | status of wine-run | extra argument that must arrive unchanged
while read -r code status extra; do
  output=$(NORVALE_EXIT_CODE_FILE=$code_file "$wine_run" --timeout 120 "$program" "$code" "$extra" 2>/dev/null)
  got=$?
  reported=$(cat "$code_file" 2>/dev/null)
  if [ "$got" != "$status" ] || [ "$reported" != "$code" ]; then
    echo "FAIL: exit code $code: status $got (want $status), reported '$reported'"
    failed=1
  fi
  if ! grep -qxF "[$extra]" <<<"${output//$'\r'/}"; then
    echo "FAIL: exit code $code: argument $extra arrived as: $output"
    failed=1
  fi
done <<'CASES'
503 1 /s:"C:\Apps\"
0 0 two words
CASES
exit $failed
