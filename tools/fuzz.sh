#!/usr/bin/env bash
# The installer's fuzz targets (tools/fuzz/targets.txt), built natively with
# clang 14, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   tools/fuzz.sh --list                 names the targets
#   tools/fuzz.sh [TARGET] [SECONDS]     fuzzes one target (or each in turn) for
#                                        SECONDS each (default 600), nice 19,
#                                        growing its corpus in tests/fuzz/corpus
#   tools/fuzz.sh --replay [BUILD]       builds into BUILD (default build/fuzz)
#                                        and runs every target over its corpus once;
#                                        fails on the first input that breaks a rule
#   tools/fuzz.sh --coverage [BUILD]     builds with coverage (default
#                                        build/fuzz-coverage) and prints the line
#                                        coverage of each target over its corpus
#
# New crashes are written to build/fuzz/findings/<target>/; once mended, copy
# the input into the target's corpus so the replay keeps it mended.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus_root=$top/tests/fuzz/corpus
targets=$(grep -E '^[a-z_]+ ' "$top/tools/fuzz/targets.txt" | awk '{print $1}')

build_targets() {  # <build folder> [cmake options...]
  local build=$1
  shift
  # shellcheck source=tools/compiler-cache.sh
  . "$top/tools/compiler-cache.sh"
  cmake -S "$top/tools/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" "$@" >/dev/null
  cmake --build "$build" -j2 >/dev/null
}

case "${1:-}" in
  --list)
    grep -E '^[a-z_]+ ' "$top/tools/fuzz/targets.txt"
    ;;
  --replay)
    build=${2:-$top/build/fuzz}
    build_targets "$build"
    for target in $targets; do
      # One process over every file: a crash or a broken rule ends it non-zero.
      if ! "$build/${target}_fuzz" -runs=0 "$corpus_root/$target" >"$build/$target.replay.log" 2>&1; then
        cat "$build/$target.replay.log" >&2
        echo "fuzz replay: $target failed on its corpus" >&2
        exit 1
      fi
      echo "$target: $(find "$corpus_root/$target" -type f | wc -l) inputs replayed"
    done
    ;;
  --coverage)
    build=${2:-$top/build/fuzz-coverage}
    build_targets "$build" -DNORVALE_FUZZ_COVERAGE=ON
    for target in $targets; do
      LLVM_PROFILE_FILE="$build/$target.profraw" "$build/${target}_fuzz" -runs=0 "$corpus_root/$target" >/dev/null 2>&1
      llvm-profdata-14 merge -sparse "$build/$target.profraw" -o "$build/$target.profdata"
      # Only the installer's own sources count, not the target or the generated code.
      line=$(llvm-cov-14 report "$build/${target}_fuzz" -instr-profile="$build/$target.profdata" \
               "$top/src" | tail -n 1)
      echo "$target: $line"
    done
    ;;
  *)
    build=$top/build/fuzz
    only=${1:-}
    seconds=${2:-600}
    build_targets "$build"
    for target in $targets; do
      [ -n "$only" ] && [ "$only" != "$target" ] && continue
      mkdir -p "$build/findings/$target" "$build/work/$target"
      # New inputs go to a work folder first and are merged back minimized, so
      # the corpus kept in the repository grows only by what adds coverage.
      nice -n 19 "$build/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target/" "$build/work/$target" "$corpus_root/$target" \
        2>&1 | tee "$build/$target.fuzz.log" | grep -E 'DONE|ERROR|rule broken|stat::number_of_executed_units' || true
      nice -n 19 "$build/${target}_fuzz" -merge=1 "$corpus_root/$target" "$build/work/$target" >/dev/null 2>&1
    done
    ;;
esac
