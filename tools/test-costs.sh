#!/usr/bin/env bash
# Writes tests/test_costs.txt from the times ctest kept in a build folder after
# a full run (Testing/Temporary/CTestCostData.txt), longest first. ctest uses
# the table to start the longest tests first in any build folder.
# Usage: tools/test-costs.sh [build-folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
data=$build/Testing/Temporary/CTestCostData.txt
[ -f "$data" ] || { echo "test-costs: no $data: run the tests first" >&2; exit 2; }
{
  echo "# Seconds each test took in a full run on the 2-core machine (tools/test-costs.sh)."
  # Lines are "name runs average"; the list of failed tests follows "---".
  awk '/^---/{exit} NF==3 {printf "%s %.1f\n", $1, $3}' "$data" | sort -k2,2nr
} > "$top/tests/test_costs.txt"
echo "test-costs: $(grep -vc '^#' "$top/tests/test_costs.txt") tests in tests/test_costs.txt"
