#!/usr/bin/env bash
# Runs the whole test suite of an already built tree N times in a row and keeps every
# failure with its full output:
#   soak-tests.sh N [BUILD_DIR] [OUT_DIR] [-- extra ctest arguments]
# OUT_DIR/run-K/ holds that run's console log, its JUnit report and one file per failed
# test (failed/<test>.log, the test's whole output); OUT_DIR/summary.tsv has one line per
# run and test: run, test, status, seconds. Exits non-zero when any run had a failure.
# JOBS (default: the number of processors) is ctest's job count.
set -euo pipefail

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 N [BUILD_DIR] [OUT_DIR] [-- ctest arguments]" >&2
  exit 2
fi
runs=$1
shift
build=build
out=soak
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then out=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi
jobs=${JOBS:-$(nproc)}

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "$0: $build is not a configured build tree (run make build first)" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

summary="$out/summary.tsv"
printf 'run\ttest\tstatus\tseconds\n' >"$summary"
red_runs=0
for run in $(seq 1 "$runs"); do
  dir="$out/run-$run"
  rm -rf "$dir"
  mkdir -p "$dir"
  started=$(date +%s)
  status=0
  # The whole output of every failing test, however long.
  ctest --test-dir "$build" -j "$jobs" --no-tests=error --output-on-failure \
    --test-output-size-failed 0 --test-output-size-passed 1024 \
    --output-junit "$dir/junit.xml" "$@" >"$dir/ctest.log" 2>&1 || status=$?
  seconds=$(($(date +%s) - started))
  python3 "$here/soak-summary.py" "$run" "$dir" >>"$summary"
  failed=$(awk -F'\t' -v r="$run" '$1 == r && $3 ~ /^failed/' "$summary" | wc -l)
  if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
    red_runs=$((red_runs + 1))
    echo "run $run: red in ${seconds}s (ctest exit $status, $failed failed): $dir"
  else
    echo "run $run: green in ${seconds}s"
  fi
  printf '%s\t(run)\t%s\t%s\n' "$run" "$([ "$status" -eq 0 ] && echo passed || echo "failed:$status")" \
    "$seconds" >>"$summary"
done

echo
echo "summary ($summary):"
awk -F'\t' 'NR > 1 && $2 != "(run)" && $3 ~ /^failed/ { printf "  run %s  %-50s %s  %ss\n", $1, $2, $3, $4 }' "$summary"
echo "$((runs - red_runs)) of $runs runs green"
[ "$red_runs" -eq 0 ]
