"""scipy's conventions: results as tuples with named fields, the alternatives' abbreviations,
method='asymp', scipy's family names, and the distribution's pdf, pmf and rvs. The truths are
scipy's own (its statistic and location, kstwo's exact and kstwobign's asymptotic laws),
closed forms and exact enumeration."""

import math
import pickle

import numpy as np
import pytest
from scipy import stats

import bandcore

X = np.array([0.61, -1.2, 0.33, 1.9, -0.45, 0.05, 2.4, -0.8, 0.71, 1.15, -0.02, 0.9])
Y = np.array([1.3, 0.2, 2.2, 1.7, 0.95, 2.8, 1.1])


@pytest.mark.parametrize("side", ["two-sided", "greater", "less"])
def test_one_sample_result_is_scipys_tuple(side):
    ours = bandcore.ks_1samp(X, "norm", alternative=side)
    theirs = stats.ks_1samp(X, stats.norm.cdf, alternative=side, method="exact")
    assert isinstance(ours, tuple) and len(ours) == 2
    assert ours == tuple(ours) == (ours.statistic, ours.pvalue)
    statistic, pvalue = ours
    assert statistic == pytest.approx(theirs.statistic, rel=1e-14)
    assert pvalue == pytest.approx(theirs.pvalue, rel=1e-9)
    assert ours.statistic_location == theirs.statistic_location
    assert ours.statistic_sign == theirs.statistic_sign
    fields = ours._asdict()
    assert list(fields)[:4] == ["statistic", "pvalue", "statistic_location", "statistic_sign"]
    assert {"warnings", "underflow", "diagnostics"} <= set(fields)
    assert repr(ours).startswith("KstestResult(statistic=") and "statistic_sign=" in repr(ours)
    with pytest.raises(AttributeError):
        ours.pvalue = 0.5
    copy = pickle.loads(pickle.dumps(ours))
    assert copy == ours and copy._asdict().keys() == fields.keys()
    assert copy.statistic_location == ours.statistic_location and copy.diagnostics.ties == ours.diagnostics.ties


def test_batch_result_is_a_tuple_of_arrays():
    rows = np.vstack([X, X[::-1] + 0.3, X * 1.5])
    result = bandcore.ks_1samp(rows, "norm", axis=1)
    statistic, pvalue = result
    assert statistic.shape == pvalue.shape == result.statistic_sign.shape == (3,)
    assert statistic[1] == bandcore.ks_1samp(rows[1], "norm").statistic


def test_two_sample_result_is_scipys_tuple():
    ours = bandcore.ks_2samp(X, Y)
    theirs = stats.ks_2samp(X, Y, method="exact")
    assert isinstance(ours, tuple) and isinstance(ours, bandcore.KstestResult) and ours == tuple(ours)
    assert ours.statistic == pytest.approx(theirs.statistic, rel=1e-14)
    assert ours.pvalue == pytest.approx(theirs.pvalue, rel=1e-9)
    assert (ours.statistic_location, ours.statistic_sign) == (theirs.statistic_location, theirs.statistic_sign)
    assert ours._asdict()["ties"] is False
    assert ours.warnings == ()  # every test's result has them; the exact test with ties has none


def test_bootstrap_result_is_a_tuple():
    result = bandcore.bootstrap_kstest(X, "norm", replicates=200, seed=3, workers=2)
    assert isinstance(result, tuple) and result == (result.statistic, result.pvalue)
    assert result.fit_spec.startswith("normal:") and result._asdict()["replicates"] == 200


@pytest.mark.parametrize("names, side", [(["t", "T", "Two-Sided", "two.sided", "tw"], "two-sided"),
                                         (["g", "G", "Greater", "gr"], "greater"),
                                         (["l", "LESS", "Less"], "less")])
def test_alternative_abbreviations(names, side):
    expected = bandcore.ks_1samp(X, "norm", alternative=side)
    expected_2 = bandcore.ks_2samp(X, Y, alternative=side)
    for name in names:
        assert bandcore.ks_1samp(X, "norm", alternative=name) == expected
        assert bandcore.ks_2samp(X, Y, alternative=name) == expected_2
        assert bandcore.ks_dist(10, alternative=name).alternative == side
        assert bandcore.ks_critical_value(10, 0.05, alternative=name).value == \
            bandcore.ks_critical_value(10, 0.05, alternative=side).value


def test_unknown_alternative_says_which_names_exist():
    for name in ["sideways", "", "greatest"]:
        with pytest.raises(ValueError, match="expected two-sided, less or greater"):
            bandcore.ks_1samp(X, "norm", alternative=name)


def test_asymptotic_method_is_kolmogorovs_and_smirnovs_law():
    n = X.size
    exact = bandcore.ks_1samp(X, "norm")
    asymp = bandcore.ks_1samp(X, "norm", method="asymp")
    assert asymp.statistic == exact.statistic and asymp.pvalue != exact.pvalue
    assert asymp.pvalue == pytest.approx(stats.ks_1samp(X, stats.norm.cdf, method="asymp").pvalue, rel=1e-12)
    assert asymp.pvalue == pytest.approx(stats.kstwobign.sf(math.sqrt(n) * asymp.statistic), rel=1e-12)
    greater = bandcore.ks_1samp(X, "norm", alternative="greater", method="asymp")
    assert greater.pvalue == pytest.approx(math.exp(-2 * n * greater.statistic ** 2), rel=1e-14)
    assert bandcore.ks_1samp(X, "norm", method="auto") == exact
    rows = bandcore.ks_1samp(np.vstack([X, X + 0.5]), "norm", axis=1, method="asymp")
    assert rows.pvalue[0] == asymp.pvalue


def test_asymptotic_two_sample_uses_the_effective_size():
    m, n = X.size, Y.size
    result = bandcore.ks_2samp(X, Y, method="asymp")
    size = m * n / (m + n)
    assert result.pvalue == pytest.approx(stats.kstwobign.sf(math.sqrt(size) * result.statistic), rel=1e-12)
    less = bandcore.ks_2samp(X, Y, alternative="less", method="asymp")
    assert less.pvalue == pytest.approx(math.exp(-2 * size * less.statistic ** 2), rel=1e-14)


def test_asymptotic_law_is_kstwobign():
    z = np.linspace(0.05, 6, 60)
    got = bandcore.ks_asymptotic_sf(1, z)
    np.testing.assert_allclose(got, stats.kstwobign.sf(z), rtol=1e-12)
    assert bandcore.ks_asymptotic_sf(4, 0.5, "g") == pytest.approx(math.exp(-2))
    with pytest.raises(ValueError, match="positive"):
        bandcore.ks_asymptotic_sf(0, 0.5)


def test_scipy_family_names_in_the_fits():
    a = bandcore.bootstrap_kstest(X, "norm", replicates=100, seed=5, workers=1)
    b = bandcore.bootstrap_kstest(X, "normal", replicates=100, seed=5, workers=1)
    assert a.pvalue == b.pvalue and a.fit_spec == b.fit_spec
    counts = [0, 1, 1, 2, 3, 5, 2, 1]
    assert bandcore.fit_distribution(counts, "binom:10")[0] == bandcore.fit_distribution(counts, "binomial:10")[0]
    assert list(bandcore.fit_distribution([0.5, 1.5], "expon")[1]) == [1.0]
    names = {f.name: f.scipy_name for f in bandcore.families()}
    assert names["normal"] == "norm" and names["negative-binomial"] == "nbinom" and names["geometric"] == ""
    with pytest.raises(ValueError, match="cannot estimate"):
        bandcore.fit_distribution([1, 2], "geom")  # scipy's geom counts trials: not the library's geometric


def test_scipy_names_for_the_laws():
    assert bandcore.ks_dist(15, "norm").sf(0.3) == bandcore.ks_dist(15).sf(0.3)
    # scipy's Poisson tabulated against the library's own: F agrees to the last bits.
    assert bandcore.ks_dist(15, "poisson", args=(3,)).sf(0.2) == pytest.approx(bandcore.ks_dist(15, "poisson:3").sf(0.2),
                                                                              rel=1e-13)
    assert bandcore.ks_critical_value(15, 0.05, "binom", args=(4, 0.5)).value == \
        bandcore.ks_critical_value(15, 0.05, "binomial:4,0.5").value


@pytest.mark.parametrize("n", [5, 20, 100])
def test_pdf_is_kstwos(n):
    law = bandcore.ks_dist(n)
    # Away from the multiples of 1/(2n), where the density has kinks and scipy's differs.
    d = np.array([0.123, 0.207, 0.313, 0.447, 0.6]) * (20 / n) ** 0.5
    d = d[d < 1]
    np.testing.assert_allclose(law.pdf(d), stats.kstwo.pdf(d, n), rtol=1e-6)
    assert law.pdf(1.2) == 0
    with pytest.raises(ValueError, match="pmf"):
        bandcore.ks_dist(n, "poisson:2").pdf(0.3)


def test_pmf_of_an_enumerated_law():
    # Two Bernoulli(1/2) draws: F = 1/2 at 0; D_2 = 1/2 when both are equal (probability 1/2), else 0.
    law = bandcore.ks_dist(2, "bernoulli:0.5")
    np.testing.assert_allclose(law.pmf([0.0, 0.25, 0.5, 0.75]), [0.5, 0, 0.5, 0], atol=1e-15)
    with pytest.raises(ValueError, match="density"):
        bandcore.ks_dist(2).pmf(0.5)


def test_rvs_follow_the_law():
    continuous = bandcore.ks_dist(10, workers=2)
    draws = continuous.rvs(size=3000, random_state=7)
    assert draws.shape == (3000,)
    # The draws against their own law's cdf: a p-value this small would be a fault (seeded).
    assert bandcore.ks_1samp(draws, continuous.cdf).pvalue > 1e-3
    assert np.array_equal(draws, continuous.rvs(size=3000, random_state=7))
    discrete = bandcore.ks_dist(2, "bernoulli:0.5").rvs(size=4000, random_state=1)
    assert set(np.unique(discrete)) == {0.0, 0.5}
    assert abs(np.mean(discrete == 0.5) - 0.5) < 4 * math.sqrt(0.25 / 4000)
    assert isinstance(continuous.rvs(random_state=2), float)


@pytest.mark.parametrize("frozen", [stats.norm(1.5, 2), stats.expon(scale=0.5), stats.gamma(2.5, scale=1.2),
                                    stats.t(4), stats.lognorm(0.7, scale=2.0), stats.uniform(-1, 3)])
def test_scipy_families_evaluated_by_the_library_agree_with_scipys_cdf(frozen):
    # The library's family for scipy's law, against the plain path: scipy's own cdf through the
    # probability integral transform (a lambda is taken as a callable continuous CDF).
    x = frozen.rvs(size=40, random_state=11)
    fast = bandcore.ks_1samp(x, frozen)
    plain = bandcore.ks_1samp(x, lambda t: frozen.cdf(t))
    assert bandcore._distributions.resolve(frozen).transform is None
    assert fast.statistic == pytest.approx(plain.statistic, rel=1e-12)
    assert fast.pvalue == pytest.approx(plain.pvalue, rel=1e-9)
    assert fast.statistic_location == plain.statistic_location and fast.statistic_sign == plain.statistic_sign


def test_a_name_is_resolved_once():
    first = bandcore._distributions.resolve("poisson", (3,))
    assert bandcore._distributions.resolve("poisson", (3,)) is first
    frozen = stats.binom(6, 0.3)
    assert bandcore._distributions.resolve(frozen) is bandcore._distributions.resolve(frozen)
    # Arguments that are no key (an array) are resolved each time, as before.
    assert bandcore.ks_1samp([1.0, 2.0], "norm", args=np.array([0.0, 1.0])).statistic == \
        bandcore.ks_1samp([1.0, 2.0], "norm").statistic
