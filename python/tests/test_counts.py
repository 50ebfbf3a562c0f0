"""The one-sample test of value counts: the expanded sample's result to the last bit, a pandas
Series as value_counts() gives it, and a billion values of a two-atom F against its binomial
tail."""

import math

import numpy as np
import pytest
from scipy import stats

import bandcore


VALUES = [0, 1, 2, 3, 4, 5, 6, 9]
COUNTS = [4, 14, 22, 20, 18, 9, 5, 1]


@pytest.mark.parametrize("alternative", ["two-sided", "less", "greater"])
def test_counts_equal_the_expanded_sample(alternative):
    expanded = np.repeat(VALUES, COUNTS)
    a = bandcore.ks_1samp_counts(VALUES, "poisson", args=(3,), alternative=alternative, counts=COUNTS)
    b = bandcore.ks_1samp(expanded, "poisson", args=(3,), alternative=alternative)
    assert (a.statistic, a.pvalue) == (b.statistic, b.pvalue)
    assert a.statistic_location == b.statistic_location


def test_a_series_as_value_counts_gives_it():
    pandas = pytest.importorskip("pandas")
    sample = pandas.Series(np.repeat(VALUES, COUNTS))
    a = bandcore.ks_1samp_counts(sample.value_counts(), "poisson", args=(3,))
    b = bandcore.ks_1samp(sample.to_numpy(), "poisson", args=(3,))
    assert (a.statistic, a.pvalue) == (b.statistic, b.pvalue)
    c = bandcore.ks_1samp_counts(dict(zip(VALUES, COUNTS)), "poisson", args=(3,))
    assert (c.statistic, c.pvalue) == (b.statistic, b.pvalue)


def test_a_continuous_scipy_F_on_counted_values():
    values = np.array([-1.5, -0.2, 0.3, 1.1])
    counts = [3, 5, 2, 4]
    a = bandcore.ks_1samp_counts(values, stats.norm, counts=counts)
    b = bandcore.ks_1samp(np.repeat(values, counts), stats.norm)
    assert (a.statistic, a.pvalue) == (b.statistic, b.pvalue)


def binomial_tail(n, p, k, upper):
    """P(N <= k) (or P(N >= k)) for N ~ Binomial(n, p): the term at k in 30 digits (mpmath's
    log-gamma), then the ratios of neighbours summed outward (scipy's binom.cdf loses 1e-8 of
    itself at n = 10^9)."""
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.dps = 30
    term = float(mpmath.exp(mpmath.loggamma(n + 1) - mpmath.loggamma(k + 1) - mpmath.loggamma(n - k + 1)
                            + k * mpmath.log(p) + (n - k) * mpmath.log(1 - p)))
    terms, j = [term], k
    while terms[-1] > 1e-22 * terms[0]:
        if upper:
            terms.append(terms[-1] * (n - j) / (j + 1) * p / (1 - p))
            j += 1
        else:
            terms.append(terms[-1] * j / (n - j + 1) * (1 - p) / p)
            j -= 1
    return math.fsum(terms)


def test_a_billion_values_of_a_two_atom_F():
    n, reach = 10**9, 31_234
    for alternative, at_zero in (("less", 750_000_000 - reach), ("greater", 750_000_000 + reach)):
        r = bandcore.ks_1samp_counts([0, 1], "bernoulli:0.25", counts=[at_zero, n - at_zero],
                                     alternative=alternative)
        truth = binomial_tail(n, 0.75, at_zero, upper=alternative == "greater")
        assert r.pvalue == pytest.approx(truth, rel=1e-12)


def test_bad_counts():
    with pytest.raises(ValueError):
        bandcore.ks_1samp_counts([1, 2], "poisson", args=(3,), counts=[3, -1])
    with pytest.raises(TypeError):
        bandcore.ks_1samp_counts([1, 2], "poisson", args=(3,), counts=[3, 1.5])
    with pytest.raises(TypeError):
        bandcore.ks_1samp_counts([1, 2], "poisson", args=(3,))


def hypergeometric_tails(M, K, draws, below, above):
    """P(A <= below) + P(A >= above) for A ~ Hypergeometric(M, K, draws): the terms at both
    ends in 30 digits (mpmath's log-gamma), then the ratios of neighbours summed outward."""
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.dps = 30

    def term(a):
        g = mpmath.loggamma
        return float(mpmath.exp(g(K + 1) - g(a + 1) - g(K - a + 1) + g(M - K + 1) - g(draws - a + 1)
                                - g(M - K - draws + a + 1) + g(draws + 1) + g(M - draws + 1) - g(M + 1)))

    total = []
    for start, step in ((below, -1), (above, 1)):
        terms, a = [term(start)], start
        while terms[-1] > 1e-22 * terms[0]:
            if step < 0:  # p(a - 1) / p(a)
                ratio = a * (M - K - draws + a) / ((K - a + 1) * (draws - a + 1))
            else:  # p(a + 1) / p(a)
                ratio = (K - a) * (draws - a) / ((a + 1) * (M - K - draws + a + 1))
            terms.append(terms[-1] * ratio)
            a += step
        total += terms
    return math.fsum(total)


def test_two_samples_of_a_billion_in_two_blocks():
    # m = n = 10^9 values on two distinct values: D = |2a - t| / 10^9 at the first value's end,
    # a ~ Hypergeometric(2 10^9, 10^9, t) the x among its t pooled values.
    m = n = 10**9
    t = 600_000_000
    for reach in (30_000, 90_000):  # |2a - t| >= reach
        a = (t + reach) // 2
        r = bandcore.ks_2samp_counts([0.0, 1.0], [a, m - a], [t - a, n - (t - a)])
        assert r.statistic == pytest.approx(reach / 1e9, rel=1e-15)
        below, above = (t - reach) // 2, (t + reach) // 2
        truth = hypergeometric_tails(m + n, m, t, below, above)
        assert r.pvalue == pytest.approx(truth, rel=1e-12)
