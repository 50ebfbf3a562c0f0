#!/usr/bin/env bash
# ks_counts_scale of two builds (say, main and a change) side by side, interleaved run by run
# and pinned to one core so that both see the same load: K rounds of one process per build and
# setting, each line prefixed with its build's label; the medians are read off these lines.
# Usage: compare_counts_builds.sh BUILD_BEFORE BUILD_AFTER K CORE "ARGS ..." ["ARGS ..." ...]
#   BUILD_*  build directories (each with bench/ks_counts_scale)
#   K        rounds
#   CORE     the CPU for taskset
#   ARGS     ks_counts_scale arguments for one setting, e.g. "listed:1000 1000000000"
set -euo pipefail
before="$1"; after="$2"; rounds="$3"; core="$4"; shift 4
for setting in "$@"; do
    for ((r = 0; r < rounds; ++r)); do
        # shellcheck disable=SC2086
        echo "before $(taskset -c "$core" "$before/bench/ks_counts_scale" --repeat=1 $setting)"
        # shellcheck disable=SC2086
        echo "after  $(taskset -c "$core" "$after/bench/ks_counts_scale" --repeat=1 $setting)"
    done
done
