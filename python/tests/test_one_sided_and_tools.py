"""One-sided tests, critical values, the confidence band, the exact power, fit warnings and the
parametric bootstrap, against scipy's exact continuous distributions, exact enumeration over
multinomial counts, and simulation (within 5 standard errors)."""

import itertools
import math
import warnings
from fractions import Fraction

import numpy as np
import pytest
from scipy import optimize, stats

import bandcore
from exact_laws import enumerate_law, tail


def enumerate_one_sided(n, probabilities, alternative):
    """{D_n+ or D_n-: probability} exactly, over all counts of n samples on the atoms."""
    return enumerate_law(n, probabilities, alternative)


DISCRETE_CASES = [  # (n, atoms, probabilities)
    (4, [0.0, 1.0, 2.0], [Fraction(1, 4), Fraction(1, 2), Fraction(1, 4)]),
    (6, [1.0, 2.0, 5.0, 7.0], [Fraction(1, 10), Fraction(3, 10), Fraction(2, 5), Fraction(1, 5)]),
    (9, [-1.0, 0.5, 3.0], [Fraction(1, 7), Fraction(2, 7), Fraction(4, 7)]),
]


@pytest.mark.parametrize("alternative", ["greater", "less"])
@pytest.mark.parametrize("n, atoms, probabilities", DISCRETE_CASES)
def test_one_sided_discrete_matches_enumeration(n, atoms, probabilities, alternative):
    law = enumerate_one_sided(n, probabilities, alternative)
    F = bandcore.Distribution.discrete(atoms, [float(p) for p in probabilities])
    values = sorted(law)
    probes = values + [(a + b) / 2 for a, b in zip(values, values[1:])]
    got = bandcore.ks_dist(n, F, alternative=alternative).sf(np.array([float(d) for d in probes]))
    np.testing.assert_allclose(got, [float(tail(law, d)) for d in probes], rtol=1e-11, atol=1e-15)
    # A sample's statistic and p-value: counts 1, .., 1 then the rest on the last atom.
    sample = atoms + [atoms[-1]] * (n - len(atoms)) if alternative == "less" else atoms[:1] * (n - 1) + atoms[-1:]
    counts = [sample.count(a) for a in atoms]
    gaps = [Fraction(s, n) - f for s, f in zip(itertools.accumulate(counts), itertools.accumulate(probabilities))]
    observed = max([Fraction(0)] + (gaps if alternative == "greater" else [-g for g in gaps]))
    result = bandcore.ks_1samp(sample, F, alternative=alternative)
    assert result.statistic == pytest.approx(float(observed), rel=1e-14, abs=1e-15)
    assert result.pvalue == pytest.approx(float(tail(law, observed)), rel=1e-11)


CONTINUOUS_CASES = [  # (scipy name, args, n, seed)
    ("norm", (), 8, 1),
    ("norm", (1.0, 2.0), 40, 2),
    ("expon", (), 25, 3),
    ("gamma", (2.5,), 100, 4),
    ("uniform", (-1.0, 3.0), 140, 6),
    ("logistic", (), 60, 7),
]


@pytest.mark.parametrize("alternative", ["greater", "less", "two-sided"])
@pytest.mark.parametrize("name, args, n, seed", CONTINUOUS_CASES)
def test_one_sided_continuous_matches_scipy_exact(name, args, n, seed, alternative):
    rng = np.random.default_rng(seed)
    # Shifted off F half the time, so that both small and large p-values are checked.
    x = getattr(stats, name)(*args).rvs(size=n, random_state=rng) + (0.3 if seed % 2 else 0.0)
    theirs = stats.ks_1samp(x, getattr(stats, name).cdf, args=args, alternative=alternative, method="exact")
    ours = bandcore.ks_1samp(x, name, args, alternative=alternative)
    assert ours.statistic == pytest.approx(theirs.statistic, rel=1e-12)
    assert ours.pvalue == pytest.approx(theirs.pvalue, rel=1e-8)
    assert ours.statistic_location == theirs.statistic_location
    assert ours.statistic_sign == theirs.statistic_sign
    assert ours.warnings == () and not ours.underflow


@pytest.mark.parametrize("n, d", [(5, 0.3), (30, 0.2), (140, 0.05), (140, 0.3)])
def test_one_sided_ks_dist_matches_ksone(n, d):
    for alternative in ("greater", "less"):
        dist = bandcore.ks_dist(n, alternative=alternative)
        assert dist.sf(d) == pytest.approx(stats.ksone.sf(d, n), rel=1e-9)
    # Far in the tail the log comes from the Smirnov-Birnbaum-Tingey sum.
    assert bandcore.ks_dist(n, alternative="greater").logsf(0.999) == pytest.approx(n * np.log(0.001), rel=1e-9)


@pytest.mark.parametrize("alternative, reference", [("two-sided", stats.kstwo), ("greater", stats.ksone),
                                                    ("less", stats.ksone)])
@pytest.mark.parametrize("n", [1, 7, 50, 140])
@pytest.mark.parametrize("alpha", [0.1, 0.05, 0.01])
def test_critical_value_continuous_matches_scipy(n, alpha, alternative, reference):
    c = bandcore.ks_critical_value(n, alpha, "norm", alternative=alternative)
    assert c.value == pytest.approx(reference.isf(alpha, n), rel=1e-8)
    assert c.probability == pytest.approx(alpha, rel=1e-8)
    assert not c.discrete and c.attainable and c.description
    assert float(bandcore.ks_critical_value(n, alpha, alternative=alternative)) == c.value


@pytest.mark.parametrize("alternative", ["two-sided", "greater", "less"])
@pytest.mark.parametrize("n, atoms, probabilities", DISCRETE_CASES)
@pytest.mark.parametrize("alpha", [0.3, 0.05])
def test_critical_value_discrete_matches_enumeration(n, atoms, probabilities, alternative, alpha):
    if alternative == "two-sided":
        law = enumerate_law(n, probabilities)
    else:
        law = enumerate_one_sided(n, probabilities, alternative)
    rare = [v for v in sorted(law) if law[v] > 0 and tail(law, v) <= Fraction(alpha)]
    F = bandcore.Distribution.discrete(atoms, [float(p) for p in probabilities])
    c = bandcore.ks_critical_value(n, alpha, F, alternative=alternative)
    assert c.discrete
    if not rare:
        assert not c.attainable and c.value == np.inf
        return
    assert c.attainable
    assert c.value == pytest.approx(float(rare[0]), rel=1e-12)
    assert c.probability == pytest.approx(float(tail(law, rare[0])), rel=1e-10)


def test_confidence_band_is_the_critical_value_band_and_covers():
    rng = np.random.default_rng(11)
    n, alpha, runs = 20, 0.1, 1500
    x = rng.normal(size=n)
    band = bandcore.ks_confidence_band(x, alpha)
    d = bandcore.ks_critical_value(n, alpha).value
    assert band.d == d and band.alpha == alpha and band.upper_below_first == min(d, 1)
    np.testing.assert_array_equal(band.x, np.sort(x))
    np.testing.assert_allclose(band.ecdf, np.arange(1, n + 1) / n)
    np.testing.assert_allclose(band.lower, np.clip(band.ecdf - d, 0, 1))
    np.testing.assert_allclose(band.upper, np.clip(band.ecdf + d, 0, 1))
    covered = 0
    for _ in range(runs):
        b = bandcore.ks_confidence_band(rng.normal(size=n), alpha)
        f = stats.norm.cdf(b.x)
        covered += b.contains(f, f)
    assert abs(covered / runs - (1 - alpha)) <= 5 * math.sqrt(alpha * (1 - alpha) / runs)


POWER_CASES = [  # (n, F, args, G, args, runs)
    (25, "norm", (), "norm", (0.4, 1.0), 20000),
    (30, "expon", (), "gamma", (1.3,), 20000),
    (20, "poisson", (3,), "poisson", (3.6,), 20000),
    (15, "binom", (5, 0.4), "binom", (5, 0.5), 20000),
]


@pytest.mark.parametrize("alternative", ["two-sided", "greater", "less"])
@pytest.mark.parametrize("n, F, F_args, G, G_args, runs", POWER_CASES)
def test_power_matches_simulation(n, F, F_args, G, G_args, runs, alternative):
    d = bandcore.ks_critical_value(n, 0.1, F, F_args, alternative=alternative).value
    power = bandcore.ks_power(n, d, F, G, F_args, G_args, alternative=alternative)
    rng = np.random.default_rng(n + len(alternative))
    samples = getattr(stats, G)(*G_args).rvs(size=(runs, n), random_state=rng)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", bandcore.FitWarning)  # G's values off F's support, if any
        statistic = bandcore.ks_1samp(samples, F, F_args, alternative=alternative, axis=1, workers=4).statistic
    frequency = np.mean(statistic >= d - 1e-10)  # a discrete statistic reaching d counts, as in ks_sf
    assert abs(frequency - power) <= 5 * math.sqrt(max(power * (1 - power), 1e-4) / runs)


@pytest.mark.parametrize("alternative", ["two-sided", "greater", "less"])
@pytest.mark.parametrize("n, d, F, args", [(10, 0.3, "norm", ()), (20, 0.2, "poisson", (3,)),
                                           (12, 0.25, "binomial:4,0.3", ())])
def test_power_under_the_null_is_the_tail(n, d, F, args, alternative):
    assert bandcore.ks_power(n, d, F, F, args, args, alternative=alternative) == pytest.approx(
        bandcore.ks_dist(n, F, args, alternative=alternative).sf(d), rel=1e-12)


@pytest.mark.parametrize("frozen", [stats.norm(1, 2), stats.uniform(-1, 3), stats.expon(scale=2),
                                    stats.gamma(2.5, scale=0.5), stats.beta(2, 3), stats.lognorm(0.7, scale=2),
                                    stats.weibull_min(1.5, scale=2), stats.chi2(4), stats.t(5),
                                    stats.logistic(1, 2), stats.cauchy(0, 1.5), stats.laplace(-1, 0.5)])
def test_scipy_families_map_onto_the_library(frozen):
    from bandcore._ks_tools import _distribution

    F = _distribution(frozen, ())
    x = frozen.ppf(np.linspace(0.01, 0.99, 25))
    np.testing.assert_allclose(F.cdf(x), frozen.cdf(x), rtol=1e-9, atol=1e-12)


def test_power_rejects_what_it_cannot_map():
    with pytest.raises(ValueError):
        bandcore.ks_power(10, 0.3, "norm", lambda x: np.clip(x, 0, 1))
    with pytest.raises(ValueError):
        bandcore.ks_power(10, 0.3, stats.expon(loc=1), "norm")


@pytest.mark.parametrize("x, cdf, args, expected", [
    ([3, 4, 4.5, 5, 2], "poisson", (4,), "on no atom"),
    ([0.1, 0.5, 0.5, 1.2], "norm", (), "repeats an earlier one"),
    ([0.2, 0.4, -1.0], "expon", (), "outside the support"),
    ([0.2, 0.4, 0.4, 1.5, 1.7], "uniform", (), "1 value repeats an earlier one"),
    ([1, 2, 9], "binomial:5,0.5", (), "on no atom"),
])
def test_fit_warnings(x, cdf, args, expected):
    with pytest.warns(bandcore.FitWarning, match=expected) as caught:
        result = bandcore.ks_1samp(x, cdf, args)
    assert len(caught) == 1
    assert any(expected in w for w in result.warnings)
    with pytest.raises(ValueError, match=expected):
        bandcore.ks_1samp(x, cdf, args, strict=True)


def test_clean_samples_and_far_tails_do_not_warn():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert bandcore.ks_1samp([3, 4, 4, 5, 2], "poisson", (4,)).warnings == ()
        # F rounds to 1 at 40, which is still inside the normal's support.
        assert bandcore.ks_1samp([0.1, -0.3, 40.0], "norm").warnings == ()


def test_batch_warns_once_with_per_row_warnings():
    x = np.array([[1.0, 2.0, 3.0], [1.0, 2.5, 3.0], [0.5, 2.0, 2.5]])
    with pytest.warns(bandcore.FitWarning, match="in 2 of 3 samples") as caught:
        result = bandcore.ks_1samp(x, "poisson", (2,), axis=1)
    assert len(caught) == 1
    assert result.warnings[0] == () and result.warnings[1] and result.warnings[2]


def test_underflow_is_reported():
    with pytest.warns(bandcore.UnderflowWarning):
        result = bandcore.ks_1samp(np.full(2000, 0.999) + np.arange(2000) * 1e-7, "uniform")
    assert result.pvalue == 0 and result.underflow


@pytest.mark.parametrize("family, draw", [
    ("normal", lambda rng: rng.normal(5, 2, 40)),
    ("exponential", lambda rng: rng.exponential(2, 30)),
    ("poisson", lambda rng: rng.poisson(3, 50).astype(float)),
])
def test_bootstrap_is_reproducible(family, draw):
    x = draw(np.random.default_rng(8))
    first = bandcore.bootstrap_kstest(x, family, replicates=400, seed=12, workers=1)
    again = bandcore.bootstrap_kstest(x, family, replicates=400, seed=12, workers=3)
    assert (first.statistic, first.pvalue) == (again.statistic, again.pvalue)
    assert 0 < first.pvalue <= 1 and first.replicates == 400 and first.seed == 12
    spec, parameters, F = bandcore.fit_distribution(x, family)
    assert first.fit_spec == spec and first.parameters == parameters
    assert first.statistic == pytest.approx(bandcore.ks_1samp(x, F).statistic, rel=1e-14)
    # A fitted F makes the fixed-F p-value too large; the bootstrap one is the one to use.
    assert first.standard_error == pytest.approx(math.sqrt(first.pvalue * (1 - first.pvalue) / 400))


def test_isf_is_the_critical_value_of_the_library():
    # bandprob critical 20 0.05 --dist poisson:3 prints 0.24889751186988451.
    law = bandcore.ks_dist(20, "poisson:3")
    assert law.isf(0.05) == bandcore.ks_critical_value(20, 0.05, "poisson:3").value == 0.2488975118698845
    # The infimum rule: the value of D_20 just below, rejecting on D_n > it (the same test).
    below = law.isf(0.05, rule="infimum")
    # (a distance within about 1e-10 of d counts as reaching it)
    assert below < 0.2488975118698845 and law.sf(below + 1e-9) <= 0.05 < law.sf(below)


def test_families_come_from_the_registry():
    listed = {f.name: f for f in bandcore.families()}
    assert listed["poisson"].discrete and listed["poisson"].parameters == ("lambda",) and listed["poisson"].fittable
    assert not listed["normal"].discrete and listed["normal"].usage == "normal:mu,sigma"
    # Every family the scipy table maps onto is one of them.
    assert {family for family, _ in bandcore._distributions._SCIPY_FAMILIES.values()} <= set(listed)


def test_results_are_the_library_structs():
    with pytest.warns(bandcore.FitWarning):
        result = bandcore.ks_1samp([0.5, 0.5, 3.0], "uniform:0,1")
    assert (result.diagnostics.ties, result.diagnostics.outside_support) == (1, 1)
    assert result.warnings == result.diagnostics.warnings()
    c = bandcore.ks_critical_value(10, 0.05)
    assert isinstance(c, bandcore.KsCriticalValue) and float(c) == c.value
    with pytest.raises(AttributeError):
        c.value = 0.5


def test_the_law_reports_underflow():
    # 2 (1 - d)^n for d >= 1 - 1/n: 2e-400 at n = 100, d = 0.9999 is below the doubles.
    sf, cdf, underflow = bandcore.ks_dist(100).law.sf_cdf(np.array([0.5, 0.9999]))
    assert underflow.tolist() == [False, True] and sf[1] == 0 and cdf[1] == 1


def test_bootstrap_follows_axis_as_ks_1samp_does():
    # A 2-D sample used to be flattened into one sample of 40 values.
    x = np.random.default_rng(5).normal(size=(2, 20))
    batch = bandcore.bootstrap_kstest(x, "normal", replicates=200, seed=4, axis=1)
    assert batch.statistic.shape == (2,) and batch.pvalue.shape == (2,)
    for i in range(2):
        one = bandcore.bootstrap_kstest(x[i], "normal", replicates=200, seed=4)
        assert batch.statistic[i] == one.statistic and batch.pvalue[i] == one.pvalue
        assert batch.fit_spec[i] == one.fit_spec
    columns = bandcore.bootstrap_kstest(x.T, "normal", replicates=200, seed=4)  # axis=0
    assert np.array_equal(columns.pvalue, batch.pvalue)
    pooled = bandcore.bootstrap_kstest(x, "normal", replicates=200, seed=4, axis=None)
    assert pooled.statistic == bandcore.bootstrap_kstest(x.ravel(), "normal", replicates=200, seed=4).statistic



def test_bootstrap_takes_missing_values_by_the_library_policy():
    x = np.random.default_rng(6).normal(size=(2, 20))
    x[1, 3] = np.nan
    with pytest.warns(bandcore.MissingValueWarning, match="1 missing value"):
        batch = bandcore.bootstrap_kstest(x, "normal", replicates=200, seed=4, axis=1, nan_policy="omit")
    kept = bandcore.bootstrap_kstest(np.delete(x[1], 3), "normal", replicates=200, seed=4)
    assert (batch.statistic[1], batch.pvalue[1]) == (kept.statistic, kept.pvalue)
    with pytest.raises(ValueError, match="missing value"):
        bandcore.bootstrap_kstest(x[1], "normal", replicates=200, nan_policy="raise")
    propagated = bandcore.bootstrap_kstest(x, "normal", replicates=200, seed=4, axis=1)  # scipy's default
    assert np.isnan(propagated.pvalue[1]) and propagated.pvalue[0] == batch.pvalue[0]
    with pytest.raises(ValueError, match="infinite values are refused"):
        bandcore.bootstrap_kstest([0.1, 0.5, np.inf], "normal", replicates=200)

# R's warpbreaks$breaks: counts with variance 174 about a mean of 28.
WARPBREAKS = [26, 30, 54, 25, 70, 52, 51, 26, 67, 18, 21, 29, 17, 12, 18, 35, 30, 36, 36, 21, 24, 18, 10, 43, 28, 15, 26,
              27, 14, 29, 19, 29, 31, 41, 20, 44, 42, 26, 19, 16, 39, 28, 21, 39, 29, 20, 21, 24, 17, 13, 15, 15, 16, 28]


def _scipy_fit(family, x):
    """The maximum-likelihood parameters in bandcore's order, by scipy's own fits (location 0)
    or, for the negative binomial, by minimising its negative log-likelihood."""
    if family == "gamma":
        k, _, theta = stats.gamma.fit(x, floc=0)
        return k, theta
    if family == "weibull":
        k, _, lam = stats.weibull_min.fit(x, floc=0)
        return k, lam
    if family == "lognormal":
        sigma, _, scale = stats.lognorm.fit(x, floc=0)
        return math.log(scale), sigma
    def minus_log_likelihood(z):
        return -stats.nbinom.logpmf(x, math.exp(z[0]), 1 / (1 + math.exp(-z[1]))).sum()
    z = optimize.minimize(minus_log_likelihood, [1.0, -1.0], method="Nelder-Mead",
                          options={"xatol": 1e-10, "fatol": 1e-12, "maxiter": 20000}).x
    return math.exp(z[0]), 1 / (1 + math.exp(-z[1]))


@pytest.mark.parametrize("family", ["negative-binomial", "gamma", "weibull", "lognormal"])
def test_fits_agree_with_scipys_maximum_likelihood(family):
    x = np.array(WARPBREAKS, dtype=float)
    spec, parameters, _ = bandcore.fit_distribution(x, family)
    assert spec.startswith(family + ":")
    np.testing.assert_allclose(parameters, _scipy_fit(family, x), rtol=1e-5)


def test_bootstrap_rejects_the_poisson_for_warpbreaks_but_not_the_negative_binomial():
    poisson = bandcore.bootstrap_kstest(WARPBREAKS, "poisson", replicates=999, seed=1, workers=4)
    negative_binomial = bandcore.bootstrap_kstest(WARPBREAKS, "negative-binomial", replicates=999, seed=1, workers=4)
    assert poisson.pvalue == 1 / 1000 and negative_binomial.pvalue > 0.05
    listed = {f.name: f for f in bandcore.families()}
    assert all(listed[name].fittable for name in ("negative-binomial", "gamma", "weibull", "lognormal"))


def test_a_truncating_grid_is_the_geometric_law():
    # round:1,0 records X as its whole part; for X ~ Exp(0.7) that is scipy's geometric on
    # 0, 1, ... with p = 1 - exp(-0.7).
    x = np.floor(np.random.default_rng(4).exponential(1 / 0.7, 40))
    truncated = bandcore.ks_1samp(x, "round:1,0:exponential:0.7")
    geometric = bandcore.ks_1samp(x, stats.geom(-np.expm1(-0.7), loc=-1))
    assert truncated.pvalue == pytest.approx(geometric.pvalue, rel=1e-13)
    assert truncated.statistic == pytest.approx(geometric.statistic, rel=1e-13)
    fit = bandcore.bootstrap_kstest(x, "round:1,0:exponential", replicates=100, seed=1, workers=2)
    assert fit.parameters[0] == pytest.approx(np.log1p(1 / x.mean()), rel=1e-6)  # the geometric's MLE
    with pytest.raises(ValueError, match=r"the offset D '2' is not a number in \[0, H\]"):
        bandcore.ks_1samp(x, "round:1,2:exponential:0.7")


def test_bootstrap_of_a_rounded_family():
    x = np.round(np.random.default_rng(2).normal(10, 0.3, 60), 1)
    result = bandcore.bootstrap_kstest(x, "round:0.1:normal", replicates=300, seed=3, workers=4)
    assert result.fit_spec.startswith("round:0.1:normal:") and result.pvalue > 0.05
    # The grid's fit shrinks the deviation by about Sheppard's correction, H^2 / 12.
    assert result.parameters[1] ** 2 == pytest.approx(x.var() - 0.1 ** 2 / 12, rel=1e-3)
    with pytest.raises(ValueError, match="is not a multiple of the step 0.5"):
        bandcore.bootstrap_kstest(x, "round:0.5:normal", replicates=10)


@pytest.mark.parametrize("family, statistic, alternative", [
    ("geometric", "ks", "less"),
    ("poisson", "bj", "two-sided"),
    ("nbinom", "hc", "greater"),
    ("norm", "renyi", "less"),
])
def test_bootstrap_of_every_statistic_is_the_library_s(bandprob, tmp_path, family, statistic, alternative):
    # The statistic is the plain test's on the fitted F, the p-value the command line's.
    import json
    import subprocess

    x = np.array([3, 0, 2, 5, 1, 1, 4, 2, 2, 7, 0, 3, 1, 2, 6, 2, 3, 1, 0, 4], dtype=float)
    if family == "norm":
        x = x + np.linspace(0.01, 0.2, x.size)  # no ties against the continuous fit
    result = bandcore.bootstrap_kstest(x, family, replicates=300, seed=4, workers=2, statistic=statistic,
                                       alternative=alternative)
    assert (result.statistic_name, result.alternative) == (statistic, alternative)
    F = result.distribution
    plain = (bandcore.ks_1samp(x, F, alternative=alternative) if statistic == "ks"
             else bandcore.sup_test(x, F, statistic=statistic, alternative=alternative))
    assert result.statistic == plain.statistic
    path = tmp_path / "x.txt"
    path.write_text(" ".join(repr(v) for v in x) + "\n")
    name = {"nbinom": "negative-binomial", "norm": "normal"}.get(family, family)
    cli = json.loads(subprocess.run(
        [bandprob, "kstest", str(path), "--dist", name, "--estimate", "--replicates", "300", "--seed", "4",
         "--statistic", statistic, "--alternative", alternative, "--json"],
        capture_output=True, text=True, check=True).stdout)
    assert cli["p_value"] == result.pvalue
    with pytest.raises(ValueError, match="unknown statistic"):
        bandcore.bootstrap_kstest(x, family, replicates=10, statistic="ad")
