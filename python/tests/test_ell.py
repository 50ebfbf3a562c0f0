"""bandcore.ell_band, sbc_test and the ell statistic: the band against a chain of the counts
written here (the multinomial chain over the points, in exact rationals), the same band and
p-values as bandprob's, the SBC p-values as sup_test's with scipy's randint, and the plots."""

import json
import math
import subprocess
from fractions import Fraction

import numpy as np
import pytest
from scipy import stats

import bandcore


def binomial_tails(n, k, u):
    """P(B <= k) and P(B >= k), B ~ Binomial(n, u), u rational."""
    pmf = [math.comb(n, j) * u ** j * (1 - u) ** (n - j) for j in range(n + 1)]
    return sum(pmf[:k + 1]), sum(pmf[k:])


def chain_coverage(n, points, lower, upper):
    """P(lower[j] <= N_j <= upper[j] for every j) by the chain of the counts, exactly."""
    p = {0: Fraction(1)}
    previous = Fraction(0)
    for u, low, high in zip(points, lower, upper):
        step = (u - previous) / (1 - previous)
        nxt = {}
        for c, q in p.items():
            m = n - c
            for d in range(m + 1):
                if low <= c + d <= high:
                    nxt[c + d] = nxt.get(c + d, 0) + q * math.comb(m, d) * step ** d * (1 - step) ** (m - d)
        p, previous = nxt, u
    return sum(p.values())


@pytest.mark.parametrize("n,K,alpha", [(6, 3, 0.1), (10, 4, 0.05), (15, 2, 0.3)])
def test_band_is_the_largest_level_with_coverage(n, K, alpha):
    band = bandcore.ell_band(n, K, alpha)
    points = [Fraction(j, K + 1) for j in range(1, K + 1)]
    assert np.allclose(band.points, [float(u) for u in points], rtol=0, atol=1e-16)
    gamma, coverage = band
    # The counts with both tails >= gamma / 2 (a little below gamma, away from the ties).
    level = Fraction(gamma) * (1 - Fraction(1, 10 ** 9))
    lower = [min(k for k in range(n + 1) if 2 * binomial_tails(n, k, u)[0] >= level) for u in points]
    upper = [max(k for k in range(n + 1) if 2 * binomial_tails(n, k, u)[1] >= level) for u in points]
    assert list(band.lower) == lower and list(band.upper) == upper
    exact = chain_coverage(n, points, lower, upper)
    assert exact >= 1 - Fraction(alpha) and coverage == pytest.approx(float(exact), abs=1e-13)
    np.testing.assert_array_equal(band.upper_difference, band.upper / n - band.points)


def test_same_band_and_sbc_as_bandprob(bandprob, tmp_path):
    band = bandcore.ell_band(40, "binomial:4,0.3", 0.05)
    shown = json.loads(subprocess.run([bandprob, "ellband", "40", "0.05", "--dist", "binomial:4,0.3", "--json"],
                                      capture_output=True, text=True, check=True).stdout)
    assert shown["gamma"] == band.gamma and shown["coverage_above"] == band.coverage_above
    assert [row["lower"] for row in shown["band"]] == list(band.lower)
    assert band == bandcore.ell_band(40, stats.binom(4, 0.3), 0.05)[:2]
    ranks = np.random.default_rng(3).integers(0, 8, size=(50, 2))
    path = tmp_path / "ranks.txt"
    path.write_text("\n".join(str(r) for r in ranks[:, 1]) + "\n")
    cli = json.loads(subprocess.run([bandprob, "sbc", str(path), "--max-rank", "7", "--json"],
                                    capture_output=True, text=True, check=True).stdout)
    result = bandcore.sbc_test(ranks, 7)
    assert cli["parameters"][0]["pvalue"] == result.pvalue[1]


def test_sbc_is_the_ell_test_of_each_parameter():
    rng = np.random.default_rng(7)
    L, S = 20, 300
    # Simulations x parameters: calibrated, over-dispersed posterior (ranks heaped in the middle).
    ranks = np.column_stack([rng.integers(0, L + 1, S), np.clip(np.round(rng.normal(L / 2, 3, S)), 0, L)])
    result = bandcore.sbc_test(ranks, L, alpha=0.05, workers=2)
    statistic, pvalue = result
    for p in range(2):
        single = bandcore.sup_test(ranks[:, p], stats.randint(0, L + 1), statistic="ell")
        # scipy's randint is listed atom by atom, with upper tails of its own: F near 1 (the
        # statistic's and the band's ends) takes 1 - F from them, a few ulps from the family's.
        assert single.statistic == pytest.approx(statistic[p], rel=1e-13)
        assert single.pvalue == pytest.approx(pvalue[p], rel=1e-12)
        np.testing.assert_array_equal(result.counts[p], [(ranks[:, p] <= k).sum() for k in range(L + 1)])
    assert pvalue[0] > 1e-3 and pvalue[1] < 1e-10
    # Outside the band exactly when p <= alpha.
    outside = ((result.counts < result.band.lower) | (result.counts > result.band.upper)).any(axis=1)
    np.testing.assert_array_equal(outside, pvalue <= 0.05)
    # The simulations' axis may be the second.
    assert list(bandcore.sbc_test(ranks.T, L, axis=1).pvalue) == list(pvalue)


def test_refusals_are_the_library_messages():
    with pytest.raises(ValueError, match="not a whole number in 0 .. 3"):
        bandcore.sbc_test([0, 1, 4], 3)
    with pytest.raises(ValueError, match="the points must be values of F"):
        bandcore.ell_band(10, [0.5, 1.5])
    with pytest.raises(ValueError, match="alpha must lie in"):
        bandcore.ell_band(10, 5, alpha=1.5)


def test_ell_statistic_through_sup_test_against_its_definition():
    # Two-sided: -log(2 min(P(B <= n F_n), P(B >= n F_n))) at the atoms of Binomial(3, 1/2).
    x = [0, 1, 1, 2, 3, 3]
    result = bandcore.sup_test(x, "binomial:3,0.5", statistic="ell")
    tops = [Fraction(1, 8), Fraction(1, 2), Fraction(7, 8)]
    cumulative = [1, 3, 4]
    best = max(-math.log(2 * float(min(binomial_tails(6, c, u)))) for c, u in zip(cumulative, tops))
    assert result.statistic == pytest.approx(best, rel=1e-14)
    assert result.statistic_name == "ell"


def test_plots(tmp_path):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    rng = np.random.default_rng(2)
    ranks = np.column_stack([rng.integers(0, 64, 500), np.minimum(rng.integers(0, 64, 500) + 6, 63)])
    result = bandcore.sbc_test(ranks, 63)
    ax = bandcore.plot_sbc(result, names=["mu", "tau"])
    ax.figure.savefig(tmp_path / "sbc.png")
    ax = bandcore.plot_ecdf_band(result.band, result.counts, difference=False)
    ax.figure.savefig(tmp_path / "ecdf.png")
    assert (tmp_path / "sbc.png").stat().st_size > 0


def test_two_sample_ell_against_enumeration_of_labellings():
    import itertools
    pooled = [1, 2, 2, 3, 4, 4, 5, 6]
    m, M = 3, 8

    def statistic(is_x):
        best, a = -math.inf, 0
        for N in range(1, M + 1):
            a += is_x[N - 1]
            if N < M and pooled[N] == pooled[N - 1]:
                continue
            law = stats.hypergeom(M, m, N)
            at_most, at_least = law.cdf(a), law.sf(a - 1)
            best = max(best, -math.log(2 * min(at_most, at_least)))
        return best

    labellings = [[1 if k in chosen else 0 for k in range(M)] for chosen in itertools.combinations(range(M), m)]
    values = [statistic(labelling) for labelling in labellings]
    for labelling, value in list(zip(labellings, values))[::5]:
        x = [v for v, is_x in zip(pooled, labelling) if is_x]
        y = [v for v, is_x in zip(pooled, labelling) if not is_x]
        result = bandcore.ell_2samp(x, y)
        assert result.statistic == pytest.approx(value, rel=1e-12, abs=1e-14)
        share = sum(v >= value - 1e-9 for v in values) / len(values)
        assert result.pvalue == pytest.approx(share, abs=1e-13)


def test_qq_band_is_beta_quantiles_of_its_level_under_f():
    """Each order statistic's interval is scipy's normal quantile of scipy's Beta quantiles at
    gamma / 2 and 1 - gamma / 2; the coverage is 1 - alpha, and the ell test rejects a sample
    exactly when it leaves the band."""
    n, alpha = 50, 0.1
    band = bandcore.ell_qq_band(n, stats.norm(1, 2), alpha=alpha)
    assert band.coverage == pytest.approx(1 - alpha, abs=1e-11)
    assert band.gamma == pytest.approx(math.exp(-band.critical), rel=1e-15)
    i = np.arange(1, n + 1)
    low = stats.beta.ppf(band.gamma / 2, i, n - i + 1)
    high = stats.beta.isf(band.gamma / 2, i, n - i + 1)
    np.testing.assert_allclose(band.lower_probability, low, rtol=1e-9)
    np.testing.assert_allclose(band.upper_probability, high, rtol=1e-9)
    np.testing.assert_allclose(band.lower, stats.norm(1, 2).ppf(low), rtol=1e-8, atol=1e-12)
    np.testing.assert_allclose(band.theoretical, stats.norm(1, 2).ppf((i - 0.5) / n), rtol=1e-12, atol=1e-14)
    rng = np.random.default_rng(3)
    for scale in (2, 2, 2.6, 2.6):
        x = np.sort(rng.normal(1, scale, n))
        outside = bool(np.any((x <= band.lower) | (x >= band.upper)))
        test = bandcore.sup_test(x, stats.norm(1, 2), statistic="ell")
        assert (test.statistic >= band.critical) == outside
    with pytest.raises(ValueError, match="^the Q-Q band needs a continuous F$"):
        bandcore.ell_qq_band(10, "poisson:2")
