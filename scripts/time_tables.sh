#!/usr/bin/env bash
# Runs the given bandrun tables (default: all) once with the FFT path and once with --no-fft,
# each in a directory of its own under the given output directory, and prints one
# Markdown row per run: table, option, wall seconds, bandrun's own processor time.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${OUT:-/tmp/bandrun_timings}
tables=("$@")
[ ${#tables[@]} -gt 0 ] || tables=(Table1 Table2 Table3 Table4 Table5 Table6 Table8_13 Table14_16 Table17 Table18 Table19_21 Table22 Table24)
bandrun=$(pwd)/build/apps/bandrun
for table in "${tables[@]}"; do
  for option in "" "--no-fft"; do
    dir="$out/$table${option:+_nofft}"
    mkdir -p "$dir"
    start=$(date +%s.%N)
    report=$(cd "$dir" && "$bandrun" "$table" Boundary_Crossing_Time.txt $option | tail -n 1)
    end=$(date +%s.%N)
    printf '| %s | %s | %.1f | %s |\n' "$table" "${option:-fft}" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "${report#Time taken: }"
  done
done
