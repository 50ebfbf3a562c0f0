#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each for a fixed time, starting from the regression
# corpus of tests/fuzz/corpus/<harness>/. New inputs go to a scratch corpus, not into the
# repository; a crash leaves its input in the build directory and fails the script.
# Usage: scripts/fuzz.sh [seconds-per-harness (30)] [build-dir (build-fuzz)]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build_dir=${2:-build-fuzz}
command -v clang++ > /dev/null || { echo "fuzz.sh: clang++ is not installed"; exit 1; }
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBANDCORE_BUILD_FUZZERS=ON -DBANDCORE_BUILD_TESTS=OFF -DBANDCORE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build_dir" -j 4 --target fuzz_boundary_file fuzz_parsers fuzz_ks_command fuzz_distribution_spec \
  fuzz_two_sample fuzz_sup_statistics
status=0
for harness in boundary_file parsers ks_command distribution_spec two_sample sup_statistics; do
  scratch="$build_dir/fuzz-corpus/$harness"
  mkdir -p "$scratch" "$build_dir/fuzz-artifacts"
  echo "== fuzz_$harness: $seconds s"
  log="$build_dir/fuzz-artifacts/$harness.log"
  harness_status=0
  # A family rounded to a grid of up to 10^7 points takes seconds by design (about 15 s under
  # the sanitizers), and so does ks_command's corpus input poisson:09017110 (8 s); the other
  # harnesses' inputs take milliseconds.
  timeout=10
  case $harness in distribution_spec | ks_command) timeout=60 ;; esac
  "$build_dir/tests/fuzz/fuzz_$harness" "$scratch" "tests/fuzz/corpus/$harness" \
    -max_total_time="$seconds" -max_len=4096 -timeout="$timeout" -rss_limit_mb=2048 \
    -artifact_prefix="$build_dir/fuzz-artifacts/$harness-" -print_final_stats=1 > "$log" 2>&1 || harness_status=$?
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|invariant violated|SUMMARY|Test unit written)" "$log" || true
  if [ "$harness_status" -ne 0 ]; then
    echo "fuzz_$harness: FAILED with status $harness_status (log: $log)"
    status=1
  fi
done
exit $status
