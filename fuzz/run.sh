#!/usr/bin/env bash
# Runs every fuzz target of a build: first once over its large generated regression
# inputs, then for <seconds> over its committed seeds. New inputs go to
# <build>/fuzz/corpus/<target>, crashes, leaks, time-outs and broken invariants to
# <build>/fuzz/artifacts/<target>/. Exits non-zero when any target found one.
set -uo pipefail
build=${1:?usage: run.sh <build dir> [seconds]}
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work="$build/fuzz"
mkdir -p "$work"

"$here/generate-seeds.sh" "$work/generated"

export QT_QPA_PLATFORM=offscreen
failed=()
for bin in "$build"/bin/fuzz_*; do
  [ -x "$bin" ] || continue
  target=${bin##*/fuzz_}
  artifacts="$work/artifacts/$target/"
  log="$work/$target.log"
  mkdir -p "$work/corpus/$target" "$artifacts"
  : >"$log"
  found=()
  if [ -d "$work/generated/$target" ]; then
    "$bin" -timeout=60 -rss_limit_mb=4096 -artifact_prefix="$artifacts" \
      "$work/generated/$target"/* >>"$log" 2>&1 || found+=("large regression input")
  fi
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$work/corpus/$target" "$here/corpus/$target" \
    >>"$log" 2>&1 || found+=("fuzzing")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ ${#found[@]} -eq 0 ]; then
    echo "fuzz $target: ok (${runs:-?} runs)"
  else
    failed+=("$target")
    echo "fuzz $target: FAILED in ${found[*]}, see $log"
    grep -E 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|invariant broken|Running: |Test unit written' \
      "$log" | sed 's/^/  /'
  fi
done

echo "${#failed[@]} failed: ${failed[*]:-none}"
[ ${#failed[@]} -eq 0 ]
