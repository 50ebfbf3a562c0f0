#!/usr/bin/env bash
# Side-by-side timing of ks_band_scale from two builds (say, main and a change), interleaved
# run by run so that both see the same load: K rounds of one process per build and setting,
# then the median and the fastest of the K times of each.
# Usage: compare_builds.sh BUILD_A BUILD_B K "ARGS ..." ["ARGS ..." ...]
#   BUILD_A, BUILD_B  build directories (each with bench/ks_band_scale)
#   K                 rounds
#   ARGS              ks_band_scale arguments for one setting, e.g. "--wanted=both 100000"
set -euo pipefail
a="$1"; b="$2"; rounds="$3"; shift 3
declare -A times
for ((r = 0; r < rounds; ++r)); do
    for setting in "$@"; do
        for build in "$a" "$b"; do
            # shellcheck disable=SC2086
            t=$("$build/bench/ks_band_scale" $setting | tail -1 | cut -d'|' -f5 | tr -d ' ')
            times["$build|$setting"]+="$t "
        done
    done
done
printf '| setting | build | median s | fastest s |\n|---|---|---|---|\n'
for setting in "$@"; do
    for build in "$a" "$b"; do
        sorted=$(tr ' ' '\n' <<<"${times["$build|$setting"]}" | grep . | sort -g)
        median=$(sed -n "$(( (rounds + 1) / 2 ))p" <<<"$sorted")
        printf '| %s | %s | %s | %s |\n' "$setting" "$build" "$median" "$(head -1 <<<"$sorted")"
    done
done
