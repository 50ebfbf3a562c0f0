"""The exact two-sample test: against every labelling of small pooled samples (in exact
arithmetic), scipy's exact ks_2samp for untied data, and the closed form of the extreme tail."""

import itertools
import math
from fractions import Fraction

import numpy as np
import pytest

import bandcore

ALTERNATIVES = ("two-sided", "greater", "less")


def statistic_by_definition(x, y, alternative):
    """D, D+ or D- from the two empirical CDFs, in fractions: the sup over every t (below the
    smallest value both CDFs are 0), with the smallest t at which it is attained and the sign
    of F_m - G_n there."""
    m, n = len(x), len(y)
    best, location, sign = Fraction(0), None, 0
    for t in sorted(set(x) | set(y)):
        difference = Fraction(sum(v <= t for v in x), m) - Fraction(sum(v <= t for v in y), n)
        value = {"two-sided": abs(difference), "greater": difference, "less": -difference}[alternative]
        if value > best:
            best, location, sign = value, t, 1 if difference > 0 else -1
    return best, location, sign


def pvalue_by_enumeration(x, y, alternative):
    """P(D >= observed) as a fraction: the share of the C(m + n, m) labellings of the pooled
    sample whose statistic reaches the observed one."""
    pooled = list(x) + list(y)
    m = len(x)
    observed = statistic_by_definition(x, y, alternative)[0]
    reached = 0
    total = 0
    for chosen in itertools.combinations(range(len(pooled)), m):
        picked = set(chosen)
        xs = [pooled[i] for i in chosen]
        ys = [pooled[i] for i in range(len(pooled)) if i not in picked]
        reached += statistic_by_definition(xs, ys, alternative)[0] >= observed
        total += 1
    assert total == math.comb(len(pooled), m)
    return Fraction(reached, total)


def tied_pairs():
    """Small samples of few distinct values (ties within and across them), unequal sizes."""
    yield [1, 2, 2, 3, 5], [2, 3, 3, 4, 4, 6, 1]
    yield [0, 0, 0, 1], [0, 1, 1, 1, 2, 2]
    yield [3, 3, 3, 3, 3, 3], [3, 3, 4]
    yield [2.1, 3.4, 3.4, 4.0, 5.2, 5.2, 6.8], [3.4, 4.0, 5.2, 6.8, 6.8, 7.5, 8.1, 9.0]  # docs/python.md
    rng = np.random.default_rng(20261221)
    for m, n, k in [(3, 8, 3), (6, 5, 4), (7, 4, 2), (2, 9, 5), (5, 8, 3)]:
        yield [int(v) for v in rng.integers(0, k, m)], [int(v) for v in rng.integers(0, k, n)]


@pytest.mark.parametrize("alternative", ALTERNATIVES)
@pytest.mark.parametrize("x, y", list(tied_pairs()))
def test_tied_samples_against_every_labelling(x, y, alternative):
    result = bandcore.ks_2samp(x, y, alternative=alternative)
    statistic, location, sign = statistic_by_definition(x, y, alternative)
    expected = pvalue_by_enumeration(x, y, alternative)
    assert result.statistic == pytest.approx(float(statistic), rel=1e-15, abs=0)
    assert result.pvalue == pytest.approx(float(expected), rel=1e-12)
    assert result.ties == (len(set(x) | set(y)) < len(x) + len(y))
    if statistic > 0:
        assert result.statistic_location == location and result.statistic_sign == sign
    statistic_out, pvalue_out = result  # unpacks as scipy's result
    assert (statistic_out, pvalue_out) == (result.statistic, result.pvalue)


@pytest.mark.parametrize("alternative", ALTERNATIVES)
def test_the_law_of_a_tied_pooled_sample_against_every_labelling(alternative):
    x, y = [1, 2, 2, 3, 5], [2, 3, 3, 4, 4, 6, 1]
    pooled = sorted(x + y)
    blocks = [pooled.count(v) for v in sorted(set(pooled))]
    law = bandcore.ks_2samp_dist(len(x), len(y), blocks, alternative=alternative)
    # Every value the statistic takes over the labellings, with its exact tail.
    values = set()
    for chosen in itertools.combinations(range(len(pooled)), len(x)):
        xs = [pooled[i] for i in chosen]
        ys = [pooled[i] for i in range(len(pooled)) if i not in chosen]
        values.add(statistic_by_definition(xs, ys, alternative)[0])
    total = math.comb(len(pooled), len(x))
    tails = {}
    for d in sorted(values):
        count = 0
        for chosen in itertools.combinations(range(len(pooled)), len(x)):
            xs = [pooled[i] for i in chosen]
            ys = [pooled[i] for i in range(len(pooled)) if i not in chosen]
            count += statistic_by_definition(xs, ys, alternative)[0] >= d
        tails[d] = Fraction(count, total)
    ds = sorted(values)
    assert law.sf(np.array([float(d) for d in ds])) == pytest.approx([float(tails[d]) for d in ds], rel=1e-12)
    assert law.cdf(float(ds[-1])) == pytest.approx(float(1 - tails[ds[-1]]), rel=1e-12)
    assert law.logsf(float(ds[-1])) == pytest.approx(math.log(tails[ds[-1]]), rel=1e-12)
    for q in (0.5, 0.2, 0.05):
        # The smallest value taken whose tail is at most q.
        expected = min((d for d in ds if tails[d] <= q), default=None)
        got = law.isf(q)
        if expected is None:
            assert got == math.inf
        else:
            assert got == pytest.approx(float(expected), rel=1e-15)


def test_scipy_exact_for_untied_data():
    from scipy import stats

    rng = np.random.default_rng(7)
    worst = 0.0
    for m, n in [(5, 7), (10, 10), (13, 21), (30, 17), (40, 45)]:
        x, y = rng.normal(size=m), rng.normal(0.4, 1.2, size=n)
        for alternative in ALTERNATIVES:
            ours = bandcore.ks_2samp(x, y, alternative=alternative)
            theirs = stats.ks_2samp(x, y, alternative=alternative, method="exact")
            assert ours.statistic == pytest.approx(theirs.statistic, rel=1e-15)
            if ours.statistic > 0:  # at D = 0 the library names the smallest pooled value, sign 0
                assert ours.statistic_location == theirs.statistic_location
                assert ours.statistic_sign == theirs.statistic_sign
            assert not ours.ties
            worst = max(worst, abs(ours.pvalue - theirs.pvalue) / theirs.pvalue)
    assert worst < 1e-12


@pytest.mark.parametrize("alternative, labellings", [("two-sided", 2), ("greater", 1), ("less", 1)])
def test_separated_samples_have_the_smallest_tail(alternative, labellings):
    m, n = 200, 150
    low, high = np.arange(m, dtype=float), 1000.0 + np.arange(n)
    # x wholly below y: F_m reaches 1 while G_n is 0 (D+ = 1); for 'less', y below x.
    x, y = (high, low) if alternative == "less" else (low, high)
    result = bandcore.ks_2samp(x, y, alternative=alternative)
    assert result.statistic == 1.0 and not result.underflow
    expected = labellings / math.comb(m + n, m)
    assert abs(result.pvalue - expected) <= 1e-11 * expected
    law = bandcore.ks_2samp_dist(m, n, alternative=alternative)
    assert abs(law.sf(1.0) - expected) <= 1e-11 * expected


@pytest.mark.parametrize("alternative", ALTERNATIVES)
def test_counts_are_the_expanded_samples(alternative):
    values = [-1.5, 0.0, 0.25, 2.0, 7.0]
    counts1, counts2 = [2, 0, 3, 1, 4], [1, 3, 2, 0, 2]
    x = np.repeat(values, counts1)
    y = np.repeat(values, counts2)
    counted = bandcore.ks_2samp_counts(values, counts1, counts2, alternative=alternative)
    expanded = bandcore.ks_2samp(x, y, alternative=alternative)
    assert tuple(counted) == tuple(expanded)
    assert counted.statistic_location == expanded.statistic_location
    assert counted.statistic_sign == expanded.statistic_sign and counted.ties and expanded.ties
    assert counted.pvalue == pytest.approx(float(pvalue_by_enumeration(list(x), list(y), alternative)), rel=1e-12)


def test_kstest_with_a_sample_is_the_two_sample_test():
    x, y = [1.0, 2.5, 2.5, 4.0, 6.0], [0.5, 2.5, 3.0, 3.0, 8.0, 9.0]
    for alternative in ALTERNATIVES:
        assert tuple(bandcore.kstest(x, y, alternative=alternative)) == tuple(
            bandcore.ks_2samp(x, y, alternative=alternative))
    assert isinstance(bandcore.kstest(x, np.array(y)), bandcore.Ks2sampResult)


def test_batches_along_an_axis():
    rng = np.random.default_rng(3)
    x = rng.integers(0, 5, size=(3, 7)).astype(float)
    y = rng.integers(0, 5, size=(3, 9)).astype(float)
    batch = bandcore.ks_2samp(x, y, axis=1)
    assert batch.statistic.shape == (3,) and batch.ties.dtype == bool
    for row in range(3):
        one = bandcore.ks_2samp(x[row], y[row])
        assert (batch.statistic[row], batch.pvalue[row]) == tuple(one)
        assert batch.statistic_location[row] == one.statistic_location
    # axis=0 on the transposes, and one sample broadcast against the rows of the other.
    assert np.array_equal(bandcore.ks_2samp(x.T, y.T).pvalue, batch.pvalue)
    broadcast = bandcore.ks_2samp(x, y[0], axis=-1)
    assert broadcast.pvalue[2] == bandcore.ks_2samp(x[2], y[0]).pvalue
    assert bandcore.ks_2samp(x, y, axis=None).pvalue == bandcore.ks_2samp(x.ravel(), y.ravel()).pvalue


@pytest.mark.parametrize("call, text", [
    (lambda: bandcore.ks_2samp_counts([1.0, 2.0], [0, 0], [1, 2]), "at least one value in each sample"),
    (lambda: bandcore.ks_2samp_dist(0, 3), "at least one value in each sample"),
    (lambda: bandcore.ks_2samp([1.0, np.nan], [1.0, 2.0], nan_policy="raise"), "^data1: the sample holds 1 missing"),
    (lambda: bandcore.ks_2samp([1.0, 2.0], [np.inf]), "^data2: the sample holds an infinite value, inf"),
    (lambda: bandcore.ks_2samp([1.0], [2.0], alternative="bigger"), "unknown alternative"),
    (lambda: bandcore.ks_2samp([1.0], [2.0], method="approx"), "method must be"),
    (lambda: bandcore.ks_2samp_counts([2.0, 1.0], [1, 1], [1, 1]), "ascend strictly"),
    (lambda: bandcore.ks_2samp_counts([1.0, 2.0], [1, -1], [1, 1]), "whole number >= 0"),
    (lambda: bandcore.ks_2samp_counts([1.0, 2.0], [1], [1, 1]), "same length"),
    (lambda: bandcore.ks_2samp_dist(3, 4, [3, 3]), "not m \\+ n = 7"),
    (lambda: bandcore.ks_2samp_dist(3, 4).isf(1.5), "level must lie in"),
])
def test_bad_input_is_a_value_error_with_the_library_message(call, text):
    with pytest.raises(ValueError, match=text):
        call()


def test_counts_that_are_not_whole_numbers_are_a_type_error():
    with pytest.raises(TypeError, match=r"counts1\[1\] must be a whole number"):
        bandcore.ks_2samp_counts([1.0, 2.0], [1, 1.5], [1, 1])


def test_repr_and_fields():
    result = bandcore.ks_2samp([1, 2, 2, 3], [2, 3, 3, 4, 5])
    assert repr(result).startswith("Ks2sampResult(statistic=0.55, pvalue=")
    law = bandcore.ks_2samp_dist(4, 5, [1, 3, 3, 1, 1])
    assert law.sf(result.statistic) == result.pvalue
    assert repr(law) == "Ks2SampDistribution(m=4, n=5, alternative='two-sided')"


def test_missing_values_follow_nan_policy():
    # The library's policy, scipy's default 'propagate'; 'omit' drops NaN with the library's notice.
    clean = bandcore.ks_2samp([1.0, 2.0, 5.0], [1.0, 3.0])
    assert np.isnan(bandcore.ks_2samp([1.0, np.nan, 2.0, 5.0], [1.0, 3.0]).pvalue)
    with pytest.warns(bandcore.MissingValueWarning, match=r"^data1: 1 missing value \(NaN or NA\) dropped$"):
        dropped = bandcore.ks_2samp([1.0, np.nan, 2.0, 5.0], [1.0, 3.0], nan_policy="omit")
    assert (dropped.statistic, dropped.pvalue) == (clean.statistic, clean.pvalue)
    assert np.isnan(bandcore.ks_2samp([1.0, np.nan], [1.0, 3.0], nan_policy="propagate").pvalue)


def test_two_sample_memory_is_known_before_it_is_taken():
    # One value against 2 * 10^7 failed with MemoryError after its copies; one sample broadcast
    # against 25 rows was copied for every row (800 MB here). Under an address-space limit that
    # leaves 600 MB, the first is refused at once with the one-sample engine's sentence and the
    # second runs, each row's work in turn.
    import subprocess
    import sys
    import textwrap

    script = textwrap.dedent("""
        import resource, numpy as np, bandcore
        def status(field):
            with open("/proc/self/status") as lines:
                return next(int(line.split()[1]) * 1024 for line in lines if line.startswith(field + ":"))
        big = np.linspace(0, 1, 20_000_000)
        wide = np.linspace(0, 1, 4_000_000)
        rows = np.random.default_rng(1).uniform(size=(25, 3))
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        resource.setrlimit(resource.RLIMIT_AS, (status("VmSize") + 600 * 2**20, hard))
        try:
            bandcore.ks_2samp([0.5], big)
            print("computed")
        except ValueError as refusal:
            print(refusal)
        result = bandcore.ks_2samp(wide, rows, axis=1)
        print(result.pvalue.shape, float(result.pvalue[3]))
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    message, batch = done.stdout.splitlines()
    assert message.startswith("m = 1, n = 20000000 needs about 961 MB for the engine; ")
    assert message.endswith(" MB are available")
    shape, row = batch.split(") ")
    assert shape == "(25,"
    wide = np.linspace(0, 1, 4_000_000)
    rows = np.random.default_rng(1).uniform(size=(25, 3))
    assert float(row) == bandcore.ks_2samp(wide, rows[3]).pvalue
