"""Continuous F against scipy's exact kstwo and ksone, and the closed form of the far tail."""

import numpy as np
import pytest
from scipy import stats

import bandcore


@pytest.mark.parametrize("n", [1, 2, 5, 20, 77, 140])
def test_sf_cdf_isf_match_kstwo(n):
    d = np.array([0.5 / n + 1e-9, 0.05, 0.1, 0.2, 0.35, 0.6, 0.9])
    dist = bandcore.ks_dist(n)
    np.testing.assert_allclose(dist.sf(d), stats.kstwo.sf(d, n), rtol=1e-9, atol=1e-300)
    np.testing.assert_allclose(dist.cdf(d), stats.kstwo.cdf(d, n), rtol=1e-9, atol=1e-14)
    q = np.array([0.01, 0.05, 0.5])
    np.testing.assert_allclose(dist.isf(q), stats.kstwo.isf(q, n), rtol=1e-9)
    np.testing.assert_allclose(dist.ppf(q), stats.kstwo.ppf(q, n), rtol=1e-9)


@pytest.mark.parametrize("cdf, scipy_cdf, args, sampler", [
    ("norm", stats.norm.cdf, (), lambda rng, n: rng.normal(size=n)),
    ("expon", stats.expon.cdf, (0, 2.0), lambda rng, n: rng.exponential(2.5, size=n)),
    (stats.gamma(3), stats.gamma(3).cdf, (), lambda rng, n: rng.gamma(3.0, size=n)),
    (stats.norm.cdf, stats.norm.cdf, (), lambda rng, n: rng.normal(0.3, 1, size=n)),
])
@pytest.mark.parametrize("n", [8, 60, 140])
def test_pvalue_matches_scipy_exact(cdf, scipy_cdf, args, sampler, n):
    x = sampler(np.random.default_rng(n), n)
    ours = bandcore.ks_1samp(x, cdf, args)
    theirs = stats.ks_1samp(x, scipy_cdf, args=args, method="exact")
    assert ours.statistic == pytest.approx(theirs.statistic, rel=1e-13)
    assert ours.pvalue == pytest.approx(theirs.pvalue, rel=1e-9)
    assert ours.statistic_location == theirs.statistic_location
    assert ours.statistic_sign == theirs.statistic_sign


@pytest.mark.parametrize("n, d", [(10, 0.5), (40, 0.55), (100, 0.7), (140, 0.95)])
def test_tail_beyond_one_half_is_twice_smirnov(n, d):
    # For d >= 1/2 both one-sided deviations cannot happen together: P(D_n >= d) = 2 P(D_n^+ >= d).
    expected = np.log(2 * stats.ksone.sf(d, n))
    assert bandcore.ks_dist(n).logsf(d) == pytest.approx(expected, rel=1e-9)


@pytest.mark.parametrize("n, d", [(1000, 0.9995), (10**4, 0.99995), (300, 1 - 1 / 300)])
def test_logsf_beyond_underflow_closed_form(n, d):
    # For d >= 1 - 1/n only the sample all above F^{-1}(d) or all below 1 - d remains: 2 (1 - d)^n.
    assert bandcore.ks_dist(n).sf(d) == 0.0 or n * np.log(1 - d) > -700
    assert bandcore.ks_dist(n).logsf(d) == pytest.approx(np.log(2) + n * np.log1p(-d), rel=1e-10)


def test_logsf_keeps_digits_where_scipy_underflows():
    assert stats.kstwo.sf(0.7, 1000) == 0
    value = bandcore.ks_dist(1000).logsf(0.7)
    assert np.isfinite(value) and -1200 < value < -900
