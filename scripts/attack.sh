#!/usr/bin/env bash
# An attack on the built programs and bindings, as a hostile user would make it, with the
# figures docs/reliability.md quotes:
#   1. bandprob: hostile command lines and files, one process each;
#   2. Python and 3. R: hostile calls, one interpreter each;
#   4. kills: bandrun killed (SIGKILL) at random moments, then run to the end in the same
#      directory: no temporary file may stay, every record must be whole;
#   5. concurrency: eight bandruns of one table in one directory: all records whole and right.
# Each hostile input runs under a time limit (20 s) and a memory limit (4 GiB of address
# space), so that a hang or an unbounded allocation shows as a fault instead of taking the
# machine. A fault: a crash or abort (any exit status but 0 and 1 for the programs; anything
# but an answer or a ValueError/TypeError/OverflowError in Python, an answer or an R error in
# R), a time-out, or a message of several lines or of more than 300 characters.
# Usage: scripts/attack.sh [build-dir (build)]   (the build, its Python venv from
# scripts/test_python.sh, and R with Rcpp; the R package is installed into the build directory)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
bandprob=$build/apps/bandprob
bandrun=$build/apps/bandrun
python=$build/python-venv/bin/python
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit_seconds=20
limit_kib=$((4 * 1024 * 1024))
faults=0
fault() {
  echo "  FAULT: $*"
  faults=$((faults + 1))
}

# ---------------------------------------------------------------- 1. bandprob
cd "$work"
printf '0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n' > good.txt
printf '0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n0.95\n' > three_lines.txt
printf '\xef\xbb\xbf0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n' > bom_bounds.txt
printf '0.3\0junk\n0.5\n' > nul_bounds.txt
printf '0.5, 0.2\n\n' > decreasing.txt
printf '3 4 4 5 2 6 4 3 8 5\n' > counts.txt
printf '1 2 -inf\n' > minus_inf.txt
printf '1 2 1e400\n' > overflow.txt
printf '1 2 x\0y\n' > nul_sample.txt
printf '\xef\xbb\xbfsite,count\na,3\nb,4\na,5\nb,2\n' > bom.csv
printf 'site,count\n"a,3\nb,4\n' > open_quote.csv
printf 'a,b\n1,2\n3,4\n' > two_columns.csv
printf 'atom 2 1e-20\natom 1 1\n' > tiny_atom.txt
printf 'atom 0 0.5\natom 1 0.6\n' > over_one.txt
printf 'jump 0 0.5 0.2\n' > backwards_jump.txt
head -c 3000000 /dev/zero | tr '\0' '9' > long_line.txt
mkdir -p a_directory
cli_cases=(
  "ks 10 0.3 --dist round:1:cauchy:0,1"
  "ks 10 0.3 --dist round:1:student-t:1"
  "ks 10 0.3 --dist round:1:normal:0,1e16"
  "ks 10 0.3 --dist round:1:normal:1e17,1"
  "ks 10 0.3 --dist round:0:normal:0,1"
  "ks 10 0.3 --dist round:-1:normal:0,1"
  "ks 10 0.3 --dist round:1e-300:normal:0,1"
  "ks 10 0.3 --dist round:1:poisson:3"
  "ks 10 0.1 --dist gamma:1e26,1e27"
  "ks 10 0.1 --dist beta:1e27,1e27"
  "ks 10 0.1 --dist geometric:1e-31"
  "ks 10 0.1 --dist negative-binomial:1e30,0.5"
  "ks 10 0.1 --dist poisson:1e300"
  "ks 10 0.1 --dist binomial:1e300,0.5"
  "ks 10 0.1 --dist hypergeometric:1e7,1e7,1e7"
  "ks 10 0.1 --dist normal:0,1e-320"
  "ks 10 0.1 --dist uniform:-1e308,1e308"
  "ks 10 0.1 --dist file:/dev/zero"
  "ks 10 0.1 --dist file:/dev/null"
  "ks 10 0.1 --dist file:a_directory"
  "ks 10 0.1 --dist file:long_line.txt"
  "ks 10 0.1 --dist file:tiny_atom.txt"
  "ks 10 0.1 --dist file:over_one.txt"
  "ks 10 0.1 --dist file:backwards_jump.txt"
  "ks 10 0.1 --dist empirical:/dev/zero"
  "ks 10 0.1 --dist empirical:long_line.txt"
  "ks 10000001 0.1"
  "ks 99999999999999999999 0.1"
  "ks 10 -0.1"
  "ks 10 nan"
  "ks 10 1e308"
  "ks 10 0.1 --alternative sideways"
  "kstest /dev/zero --dist normal:0,1"
  "kstest /dev/null --dist normal:0,1"
  "kstest a_directory --dist normal:0,1"
  "kstest long_line.txt --dist normal:0,1"
  "kstest minus_inf.txt --dist poisson:3"
  "kstest overflow.txt --dist poisson:3"
  "kstest nul_sample.txt --dist poisson:3"
  "kstest bom.csv --column count --by site --dist poisson:4"
  "kstest open_quote.csv --column count --dist poisson:4"
  "kstest two_columns.csv --column c --dist poisson:4"
  "kstest counts.txt --dist poisson:4 --alternative sideways"
  "kstest counts.txt --dist normal --estimate --replicates 0"
  "kstest counts.txt --dist normal --estimate --replicates -1"
  "kstest counts.txt --dist normal --estimate --replicates 1e12"
  "kstest counts.txt --dist normal --estimate --replicates 99999999999"
  "kstest counts.txt --dist normal --estimate --seed -1"
  "kstest counts.txt --dist weibull --estimate"
  "kstest2 /dev/zero counts.txt"
  "kstest2 counts.txt /dev/null"
  "kstest2 counts.txt a_directory"
  "kstest2 minus_inf.txt counts.txt"
  "kstest2 counts.txt long_line.txt"
  "kstest2 bom.csv bom.csv --column count --by site"
  "kstest2 counts.txt counts.txt --alternative sideways"
  "kstest2 - -"
  "ecdf 4 /dev/zero"
  "ecdf 4 /dev/null"
  "ecdf 4 a_directory"
  "ecdf 4 long_line.txt"
  "ecdf 4 three_lines.txt"
  "ecdf 4 bom_bounds.txt"
  "ecdf 4 nul_bounds.txt"
  "ecdf 4 decreasing.txt"
  "ecdf 2147483648 good.txt"
  "ecdf 10000000 good.txt"
  "ecdf -4 good.txt"
  "poisson 1e300 good.txt"
  "poisson nan good.txt"
  "poisson -1 good.txt"
  "critical 10 2"
  "critical 10 -1"
  "critical 0 0.05"
  "critical 10 nan"
  "critical 10 1e-300 --dist poisson:3"
  "band /dev/zero --alpha 0.05"
  "band counts.txt --alpha 0"
  "band counts.txt --alpha 1.5"
  "power 10 0.2 --dist poisson:3 --true normal:0,1"
  "power 10 0.2 --dist poisson:3"
)
cli_answered=0
cli_refused=0
echo "== bandprob: ${#cli_cases[@]} hostile inputs"
for case in "${cli_cases[@]}"; do
  # shellcheck disable=SC2086
  (ulimit -v "$limit_kib"; timeout "$limit_seconds" "$bandprob" $case > out.txt 2> err.txt)
  status=$?
  errors=$(grep -vc -E '^bandprob: (notice|warning): ' err.txt)
  longest=$(awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }' err.txt)
  if [ "$status" -eq 0 ]; then
    cli_answered=$((cli_answered + 1))
  elif [ "$status" -eq 1 ] && [ "$errors" -eq 1 ] && [ "$longest" -le 300 ]; then
    cli_refused=$((cli_refused + 1))
  else
    fault "bandprob $case: status $status, $errors error lines, longest $longest: $(head -c 200 err.txt)"
  fi
done
echo "  answered $cli_answered, refused with one line $cli_refused"

# ---------------------------------------------------------------- 2. Python
py_cases=(
  "bandcore.ks_1samp([-np.inf, 1, 2], 'poisson:3')"
  "bandcore.ks_1samp([np.nan, 1, 2], 'poisson:3')"
  "bandcore.ks_1samp([np.inf, 1, 2], 'norm')"
  "bandcore.ks_1samp([], 'norm')"
  "bandcore.ks_1samp([1, 2], 'poisson:-1')"
  "bandcore.ks_1samp([1, 2], object())"
  "bandcore.ks_1samp('abc', 'norm')"
  "bandcore.ks_1samp([[1, 2], [3]], 'norm')"
  "bandcore.ks_1samp(np.zeros((0, 5)), 'norm', axis=1)"
  "bandcore.ks_1samp([1, 2], 'norm', axis=5)"
  "bandcore.ks_1samp([1, 2], 'norm', args=('a',))"
  "bandcore.ks_1samp([1, 2], 'gamma:1e26,1e27')"
  "bandcore.Distribution.parse('round:1:cauchy:0,1')"
  "bandcore.Distribution.parse('round:1:student-t:1')"
  "bandcore.Distribution.parse('round:1:normal:0,1e16')"
  "bandcore.Distribution.parse('beta:1e27,1e27')"
  "bandcore.Distribution.parse('geometric:1e-31')"
  "bandcore.Distribution.parse('poisson:1e300')"
  "bandcore.Distribution.parse('file:/dev/zero')"
  "bandcore.Distribution.parse('empirical:/dev/zero')"
  "bandcore.Distribution.parse('\x00')"
  "bandcore.Distribution.discrete([1, 2], [0.5, 0.6])"
  "bandcore.Distribution.discrete([], [])"
  "bandcore.Distribution.discrete([1, 1], [0.5, 0.5])"
  "bandcore.Distribution.discrete([1, 2], [np.nan, 1])"
  "bandcore.Distribution.discrete([1, 2, 3], [0.5, 0.5, 1e-20])"
  "bandcore.Distribution.step_function(np.arange(10**7 + 1.0), np.linspace(1e-9, 1, 10**7 + 1))"
  "bandcore.ks_dist(-1)"
  "bandcore.ks_dist(2**31)"
  "bandcore.ks_dist(10).sf(np.nan)"
  "bandcore.ks_dist(10).sf(-1)"
  "bandcore.ks_dist(10).sf(np.inf)"
  "bandcore.ks_dist(10, workers=0).sf(0.1)"
  "bandcore.ks_dist(10, workers=-5).sf(0.1)"
  "bandcore.ks_dist(10, workers=np.arange(10**5)).sf(0.1)"
  "bandcore.ks_dist(10, workers=2.5).sf(0.1)"
  "bandcore.ks_dist(10, workers=10**12).sf([0.1, 0.2])"
  "bandcore.ks_critical_value(10, -0.1)"
  "bandcore.ks_critical_value(10, 2)"
  "bandcore.ks_critical_value(10, np.nan)"
  "bandcore.ks_critical_value(0, 0.05)"
  "bandcore.ks_critical_value(2**40, 0.05)"
  "bandcore.ks_power(10, 0.2, 'poisson:3', 'norm')"
  "bandcore.ks_confidence_band([], 0.05)"
  "bandcore.ks_confidence_band([1, np.nan], 0.05)"
  "bandcore.ks_confidence_band([1, 2], 1.5)"
  "bandcore.bootstrap_kstest([1, 2, 3], 'normal', replicates=0)"
  "bandcore.bootstrap_kstest([1, 2, 3], 'normal', replicates=10**12)"
  "bandcore.bootstrap_kstest([1, 2, 3], 'normal', seed=-1)"
  "bandcore.bootstrap_kstest([1, 2, 3], 'nonsense')"
  "bandcore.bootstrap_kstest([1, np.inf, 3], 'normal')"
  "bandcore.ecdf_noncrossing_probability(2**31, [0.5], [0.1])"
  "bandcore.ecdf_noncrossing_probability(3, [0.5, 0.2], [0, 0, 0])"
  "bandcore.ecdf_noncrossing_probability(2, [np.nan], [0, 0])"
  "bandcore.ecdf_noncrossing_probability(10**8, [], [])"
  "bandcore.ecdf_noncrossing_probability(2.5, [0.5], [0.1])"
  "bandcore.poisson_noncrossing_probability(1e300, [], [])"
  "bandcore.poisson_noncrossing_probability(-1, [], [])"
  "bandcore.poisson_noncrossing_probability(np.nan, [], [])"
  "bandcore.ecdf_one_sided_noncrossing_probability(2, [0.1], 'lower', 'fast')"
  "bandcore.ecdf_one_sided_noncrossing_probability(10**30, [0.1])"
  "bandcore.ecdf_one_sided_noncrossing_probability(3, [0.1, 0.2, 0.3], method=None)"
  "bandcore.ks_1samp([1, 2], 'norm', alternative=None)"
  "bandcore.ks_1samp(np.zeros((2, 3)), 'norm', axis=-3)"
  "bandcore.ks_1samp(np.zeros((2, 0, 3)), 'norm', axis=2, method='asymp')"
  "bandcore.ks_dist(None)"
  "bandcore.ks_dist(10).ppf(0.5, rule=None)"
  "bandcore.ks_critical_value(10, '0.05')"
  "bandcore.ks_power(10, np.array([0.1, 0.2]), 'norm', 'norm')"
  "bandcore.ks_2samp([1, 2, 3], [2, 3, 4], alternative=None)"
  "bandcore.ks_2samp([1, 2, 3], [2, 3, 4], alternative=5)"
  "bandcore.ks_2samp([1, 2, 3], [2, 3, 4], alternative='sideways')"
  "bandcore.ks_2samp([1, 2, 3], [2, 3, 4], method=None)"
  "bandcore.ks_2samp([1, 2, 3], [2, 3, 4], axis=5)"
  "bandcore.ks_2samp([1, 2, 3], [2, 3, 4], axis='0')"
  "bandcore.ks_2samp(np.zeros((0, 3)), np.zeros((0, 4)), axis=1)"
  "bandcore.ks_2samp(np.zeros((0, 3)), np.zeros((0, 4)), axis=1, method='asymp')"
  "bandcore.ks_2samp(np.zeros((3, 0)), np.zeros((3, 2)), axis=1)"
  "bandcore.ks_2samp(np.zeros((3, 4)), np.zeros((2, 4)), axis=1)"
  "bandcore.ks_2samp([], [1, 2])"
  "bandcore.ks_2samp([1, np.inf], [1, 2])"
  "bandcore.ks_2samp([1, np.nan], [1, 2], nan_policy='raise')"
  "bandcore.ks_2samp([1, np.nan], [1, 2], nan_policy=None)"
  "bandcore.ks_2samp([0.0, -0.0, 5e-324], [-5e-324, 1e308, -1e308])"
  "bandcore.ks_2samp('abc', [1, 2])"
  "bandcore.ks_2samp(np.zeros(10**6), np.ones(10**6))"
  "bandcore.ks_2samp_counts([1, 2], [1, 1], [1, 1], alternative=None)"
  "bandcore.ks_2samp_counts([2, 1], [1, 1], [1, 1])"
  "bandcore.ks_2samp_counts([1, 2], [1, -1], [1, 1])"
  "bandcore.ks_2samp_counts([1, 2], [1.5, 1], [1, 1])"
  "bandcore.ks_2samp_counts([1, 2], [0, 0], [1, 1])"
  "bandcore.ks_2samp_counts([1, 2], [1], [1, 1])"
  "bandcore.ks_2samp_dist(3, 4, alternative=1.5)"
  "bandcore.ks_2samp_dist(3, 4, tie_blocks=[3, 3])"
  "bandcore.ks_2samp_dist(3, 4, tie_blocks=[0, 7])"
  "bandcore.ks_2samp_dist(3, 4, tie_blocks='ab')"
  "bandcore.ks_2samp_dist(3.5, 4)"
  "bandcore.ks_2samp_dist(0, 4)"
  "bandcore.ks_2samp_dist(2**70, 4)"
  "bandcore.ks_2samp_dist(3, 4).sf([np.nan, -1, np.inf, 0.5])"
  "bandcore.ks_2samp_dist(3, 4).isf([0, 1, 2, np.nan])"
  "bandcore.ks_2samp_dist(3, 4).isf('x')"
  "bandcore.sup_test([0.1, 0.5], 'norm', statistic=None)"
  "bandcore.sup_test([0.1, 0.5], 'norm', statistic='bk')"
  "bandcore.sup_test([0.1, 0.5], 'norm', alternative=5)"
  "bandcore.sup_test([0.1, 0.5], 'norm', range=(0.5,))"
  "bandcore.sup_test([0.1, 0.5], 'norm', range=(0.1, 0.5, 0.9))"
  "bandcore.sup_test([0.1, 0.5], 'norm', range='ab')"
  "bandcore.sup_test([0.1, 0.5], 'norm', range=(0.1, 'b'))"
  "bandcore.sup_test([0.1, 0.5], 'norm', range=(0.9, 0.1))"
  "bandcore.sup_test([0.1, 0.5], 'norm', range=(np.nan, 0.5))"
  "bandcore.sup_test([0.1, 0.5], 'norm', statistic='hc', range=(0, 0.5))"
  "bandcore.sup_test([1, 2], 'poisson:3', range=(0.1, 0.1))"
  "bandcore.sup_test([0.1, 0.5], 'norm', axis=1)"
  "bandcore.sup_test(np.zeros((2, 3)), 'norm', axis=2)"
  "bandcore.sup_test(np.zeros((0, 3)), 'norm', axis=1)"
  "bandcore.sup_test(np.zeros((2, 0)), 'norm', axis=1)"
  "bandcore.sup_test([0.1, np.inf], 'norm')"
  "bandcore.sup_test([0.1, np.nan], 'norm', nan_policy='raise')"
  "bandcore.sup_test([0.1], 'norm', statistic='hc', alternative='greater')"
  "bandcore.sup_sf(10, 'x')"
  "bandcore.sup_sf(10, np.array([0.1, 0.2]))"
  "bandcore.sup_sf(10, [np.nan, -1, np.inf])"
  "bandcore.sup_sf(10, 0.5, statistic=None)"
  "bandcore.sup_sf(-1, 0.5)"
  "bandcore.sup_sf(2**31, 0.5)"
  "bandcore.sup_sf(10, 0.5, workers='x')"
  "bandcore.sup_critical_value(10, [0.05, 0.1])"
  "bandcore.sup_critical_value(10, 0.05, rule=5)"
  "bandcore.sup_critical_value(10, 2)"
  "bandcore.sup_critical_value(10, np.nan)"
  "bandcore.sup_power(10, 'x', 'norm', 'norm')"
  "bandcore.sup_power(10, 0.5, 'norm', 'norm', range=(0.1,))"
  "bandcore.sup_power(10, -1, 'norm', 'norm')"
  "bandcore.bootstrap_kstest([1, 2, 3], 'normal', replicates=10, axis=3)"
  "bandcore.bootstrap_kstest(np.zeros((3, 0)), 'normal', replicates=10, axis=1)"
)
py_answered=0
py_refused=0
if [ -x "$python" ]; then
  echo "== Python: ${#py_cases[@]} hostile calls"
  for case in "${py_cases[@]}"; do
    printf 'import sys, numpy as np, bandcore\ntry:\n    %s\nexcept (ValueError, TypeError, OverflowError) as e:\n    text = str(e)\n    sys.exit(3 if "\\n" in text.strip() or len(text) > 300 else 2)\n' "$case" > call.py
    (ulimit -v "$limit_kib"; timeout "$limit_seconds" "$python" call.py > out.txt 2> err.txt)
    status=$?
    case $status in
      0) py_answered=$((py_answered + 1)) ;;
      2) py_refused=$((py_refused + 1)) ;;
      *) fault "Python $case: status $status: $(tail -n 1 err.txt | head -c 200)" ;;
    esac
  done
  echo "  answered $py_answered, refused with a ValueError or TypeError of one line $py_refused"
else
  echo "== Python: no venv at $python (run scripts/test_python.sh first)"
fi

# ---------------------------------------------------------------- 3. R
r_cases=(
  'exact.ks.test(c(-Inf, 1, 2), "ppois", 3)'
  'exact.ks.test(c(NA, 1, 2), "ppois", 3)'
  'exact.ks.test(numeric(), "pnorm")'
  'exact.ks.test("abc", "pnorm")'
  'exact.ks.test(1:3, "ppois", -1)'
  'exact.ks.test(1:3, "pnonsense")'
  'exact.ks.test(1:3, function(x) 2 * pnorm(x))'
  'exact.ks.test(1:3, bandcore_distribution("gamma:1e26,1e27"))'
  'bandcore_distribution("round:1:cauchy:0,1")'
  'bandcore_distribution("round:1:normal:0,1e16")'
  'bandcore_distribution("beta:1e27,1e27")'
  'bandcore_distribution("geometric:1e-31")'
  'bandcore_distribution("file:/dev/zero")'
  'bandcore_distribution(c("a", "b"))'
  'discrete_distribution(c(1, 2), c(0.5, 0.6))'
  'discrete_distribution(c(1, 1), c(0.5, 0.5))'
  'discrete_distribution(c(1, 2, 3), c(0.5, 0.5, 1e-20))'
  'pks(0.1, -1)'
  'pks(0.1, 2^31)'
  'pks(NaN, 10)'
  'pks(0.1, 10.5)'
  'qks(2, 10)'
  'qks(-1, 10)'
  'qks(0.05, 0)'
  'ks.critical(10, 2)'
  'ks.critical(10, NaN)'
  'ks.band(numeric(), 0.05)'
  'ks.band(c(1, NA), 0.05)'
  'ks.band(1:3, 1.5)'
  'ks.power(10, 0.2, "ppois", 3, true = "pnorm")'
  'ecdf_crossing(2^31, 0.5, 0.1)'
  'ecdf_crossing(3, c(0.5, 0.2), c(0, 0, 0))'
  'ecdf_crossing(2, NaN, c(0, 0))'
  'ecdf_noncrossing(1e8, numeric(), numeric())'
  'exact.sup.test(c(0.1, 0.5), "pnorm", range = 0.5)'
  'exact.sup.test(c(0.1, 0.5), "pnorm", range = c(0.1, 0.5, 0.9))'
  'exact.sup.test(c(0.1, 0.5), "pnorm", range = "a")'
  'exact.sup.test(c(0.1, 0.5), "pnorm", range = c(NaN, 0.5))'
  'exact.sup.test(c(0.1, 0.5), "pnorm", statistic = "bk")'
  'exact.sup.test(c(0.1, Inf), "pnorm")'
  'exact.ks.test(c(1, 2, 3), c(2, 3, 4), alternative = "sideways")'
  'exact.ks.test(c(1, 2, Inf), c(2, 3, 4))'
  'exact.ks.test(numeric(), c(2, 3, 4))'
  'exact.ks.test(c(0, -0, 5e-324), c(-5e-324, 1e308, -1e308))'
)
r_answered=0
r_refused=0
rlib=$build/attack-rlib
if command -v Rscript > /dev/null; then
  if [ ! -d "$rlib/bandcore" ]; then
    cmake --install "$build" --prefix "$build/attack-prefix" > /dev/null
    mkdir -p "$rlib"
    BANDCORE_PREFIX=$build/attack-prefix R CMD INSTALL --library="$rlib" "$root/r/bandcore" > "$work/r-install.log" 2>&1 ||
      { cat "$work/r-install.log"; exit 1; }
  fi
  echo "== R: ${#r_cases[@]} hostile calls"
  for case in "${r_cases[@]}"; do
    printf 'suppressMessages(library(bandcore))\nr <- tryCatch({ %s; 0L }, error = function(e) { m <- conditionMessage(e); if (grepl("\\n", trimws(m)) || nchar(m) > 300) 3L else 2L })\nquit(status = r)\n' "$case" > call.R
    (ulimit -v "$limit_kib"; R_LIBS="$rlib" timeout "$limit_seconds" Rscript call.R > out.txt 2> err.txt)
    status=$?
    case $status in
      0) r_answered=$((r_answered + 1)) ;;
      2) r_refused=$((r_refused + 1)) ;;
      *) fault "R $case: status $status: $(tail -n 2 err.txt | head -c 200)" ;;
    esac
  done
  echo "  answered $r_answered, refused with an error of one line $r_refused"
else
  echo "== R: Rscript not found"
fi

# ---------------------------------------------------------------- 4. kills
kills=40
echo "== kills: $kills SIGKILLs of bandrun Table1, then a run to the end"
mkdir -p "$work/kills"
cd "$work/kills"
RANDOM=1  # the same moments on every run
for i in $(seq "$kills"); do
  delay=$(printf '0.%02d' $((5 + RANDOM % 95)))
  "$bandrun" Table1 Boundary_Crossing_Time.txt > /dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -KILL "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
done
left_before=$(find . -name 'Boundary_Crossing_Time.txt.tmp.*' | wc -l)
"$bandrun" Table1 Boundary_Crossing_Time.txt > /dev/null 2>&1 || fault "bandrun Table1 failed after the kills"
left_after=$(find . -name 'Boundary_Crossing_Time.txt.tmp.*' | wc -l)
records=$(grep -c '^Probability: ' Table_1.txt)
whole=$(awk '/^Probability: [0-9.]+$/ { p = 1; next } p && /^Time taken: [0-9.]+$/ { w++; p = 0; next } { p = 0 } END { print w + 0 }' Table_1.txt)
echo "  temporary files left by the kills $left_before, after the complete run $left_after; records $records, whole $whole"
[ "$left_after" -eq 0 ] || fault "$left_after temporary boundary files stayed after a complete run"
[ "$records" -eq 48 ] && [ "$whole" -eq 48 ] || fault "the complete run's Table_1.txt holds $records records, $whole whole, not 48"

# ---------------------------------------------------------------- 5. concurrency
runs=8
echo "== concurrency: $runs bandruns of Table18 in one directory"
mkdir -p "$work/alone" "$work/together"
(cd "$work/alone" && "$bandrun" Table18 Boundary_Crossing_Time.txt > /dev/null)
cd "$work/together"
pids=()
for i in $(seq "$runs"); do
  "$bandrun" Table18 Boundary_Crossing_Time.txt > "run$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
expected=$(grep '^Probability: ' "$work/alone/Table_18.txt" | sort -u)
records=$(grep -c '^Probability: ' Table_18.txt)
foreign=$(grep '^Probability: ' Table_18.txt | sort -u | grep -vxF "$expected" | wc -l)
echo "  runs failed $failed; records $records of $((runs * 7)); values not those of a run alone $foreign"
[ "$failed" -eq 0 ] && [ "$records" -le $((runs * 7)) ] && [ "$records" -ge 7 ] && [ "$foreign" -eq 0 ] ||
  fault "concurrent runs: $failed failed, $records records, $foreign foreign values"

echo "== faults: $faults"
[ "$faults" -eq 0 ]
