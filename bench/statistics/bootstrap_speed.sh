#!/usr/bin/env bash
# The parametric bootstrap's time on R's warpbreaks$breaks (54 counts) against its fitted
# negative binomial, 10^4 replicates, for one or more bandprob builds side by side: ROUNDS
# interleaved rounds (each build once per round, on 1 and on 3 threads), pinned to three CPUs,
# and the median of each. The p-values printed must agree between the builds.
# Usage: bench/statistics/bootstrap_speed.sh [ROUNDS] BANDPROB...
#   e.g. CPUS=4-6 bench/statistics/bootstrap_speed.sh 5 /tmp/old/bandprob build/apps/bandprob
set -euo pipefail
rounds=$1
shift
cpus=${CPUS:-4-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# R's warpbreaks$breaks, as Rscript -e 'cat(warpbreaks$breaks)' prints them.
echo "26 30 54 25 70 52 51 26 67 18 21 29 17 12 18 35 30 36 36 21 24 18 10 43 28 15 26 27 14 29 19 29 31 41" \
  "20 44 42 26 19 16 39 28 21 39 29 20 21 24 17 13 15 15 16 28" > "$work/warpbreaks.txt"
for ((round = 0; round < rounds; round++)); do
  for build in "$@"; do
    for workers in 1 3; do
      start=$(date +%s.%N)
      p=$(taskset -c "$cpus" "$build" kstest "$work/warpbreaks.txt" --dist negative-binomial --estimate \
            --replicates 10000 --workers "$workers" | sed -n 's/^bootstrap p-value: //p')
      end=$(date +%s.%N)
      echo "$build $workers $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $p" >> "$work/times"
    done
  done
done
printf '%-50s %8s %10s %s\n' build threads "median s" p-value
for build in "$@"; do
  for workers in 1 3; do
    awk -v b="$build" -v w="$workers" '$1 == b && $2 == w { print $3, $4 }' "$work/times" | sort -n |
      awk -v b="$build" -v w="$workers" '{ t[NR] = $1; p = $2 } END { printf "%-50s %8s %10.3f %s\n", b, w, t[int((NR + 1) / 2)], p }'
  done
done
