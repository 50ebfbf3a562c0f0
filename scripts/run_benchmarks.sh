#!/usr/bin/env bash
# Runs the two-sided benchmarks one case per process (so that each case's peak memory is its
# own) and prints a Markdown table: wall time per call (median of five runs for the fast path), peak resident memory, the result, and
# the speed-up of the fast path over the reference path with FFT on the same case.
# Usage: scripts/run_benchmarks.sh [build-dir]   (the build must include bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build}/bench/bandcore_benchmarks
names=$("$bench" --benchmark_list_tests | grep '^BM_TwoSided')
results=$(mktemp)
for name in $names; do
  # A case that fails (or is stopped) leaves its row out instead of ending the run.
  case "$name" in
    # Fast cases: the median of five repetitions. Reference cases take up to minutes: one run.
    *"<false>"*) "$bench" --benchmark_filter="^${name}\$" --benchmark_format=csv --benchmark_repetitions=5 \
                   --benchmark_report_aggregates_only=true 2>/dev/null | grep '_median"' >> "$results" || true ;;
    *) "$bench" --benchmark_filter="^${name}\$" --benchmark_format=csv 2>/dev/null | grep '^"BM_' >> "$results" || true ;;
  esac
done
python3 - "$results" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1])))
# columns: name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message,complement,p,peak_MiB
header = ["name","iterations","real_time","cpu_time","time_unit","bytes_per_second","items_per_second","label","error_occurred","error_message"]
table = {}
for r in rows:
    name, real, label = r[0], float(r[2]), r[7]
    extra = r[10:]
    complement, p, peak = (float(x) for x in extra[:3])
    path = "reference" if "<true>" in name else "fast"
    table[(label, path)] = (real, peak, p, complement)
labels = []
for (label, path) in table:
    if label not in labels: labels.append(label)
print("| case | path | ms per call | peak MiB | p | 1 - p | speed-up over reference fft |")
print("|---|---|---|---|---|---|---|")
for label in labels:
    base = label.rsplit(" ", 1)[0]
    ref = table.get((base + " fft", "reference"))
    for path in ("fast", "reference"):
        if (label, path) not in table: continue
        real, peak, p, complement = table[(label, path)]
        ratio = f"{ref[0] / real:.1f}" if ref else ""
        print(f"| {label} | {path} | {real:.1f} | {peak:.1f} | {p:.6g} | {complement:.6g} | {ratio} |")
PY
rm -f "$results"
