"""bandcore.sup_test and its companions against independent truths: exact enumeration over
multinomial counts for a discrete F, the probability transform for a continuous scipy F, and
KS where a statistic is a function of D_n."""

import itertools
import math

import numpy as np
import pytest
from scipy import stats

import bandcore


def divergence(x, y):
    """K(x, y) = x log(x/y) + (1 - x) log((1 - x)/(1 - y)), with 0 log 0 = 0."""
    total = 0.0
    if x > 0:
        total += x * math.log(x / y)
    if x < 1:
        total += (1 - x) * math.log((1 - x) / (1 - y))
    return total


def berk_jones(counts, tops, n):
    """M = sup K(F_n, F) of a sample on the atoms: F_n and F meet at (0, 0) and at the atoms'
    (cumulative count / n, F(atom))."""
    best, cumulative = 0.0, 0
    for count, top in zip(counts, tops):
        cumulative += count
        best = max(best, divergence(cumulative / n, top))
    return best


# Binomial(3, 1/2) is symmetric: K(x, y) = K(1 - x, 1 - y) makes ties that double rounds apart.
@pytest.mark.parametrize("n", [3, 6, 9])
@pytest.mark.parametrize("p", [0.35, 0.5])
def test_berk_jones_against_enumeration_for_a_discrete_f(n, p):
    F = stats.binom(3, p)
    atoms = [0, 1, 2, 3]
    mass = [F.pmf(k) for k in atoms]
    tops = [F.cdf(k) for k in atoms]
    law = []
    for counts in itertools.product(range(n + 1), repeat=4):
        if sum(counts) != n:
            continue
        probability = math.factorial(n)
        for count, m in zip(counts, mass):
            probability *= m ** count / math.factorial(count)
        law.append((berk_jones(counts, tops, n), probability, counts))
    for value, _, counts in law[:: max(1, len(law) // 40)]:
        sample = np.repeat(atoms, counts)
        result = bandcore.sup_test(sample, "binom", args=(3, p), statistic="bj")
        assert result.statistic == pytest.approx(value, rel=1e-12, abs=1e-15)
        truth = sum(p for v, p, _ in law if v >= value * (1 - 1e-12))
        assert result.pvalue == pytest.approx(truth, rel=1e-11)


def test_continuous_scipy_f_is_tested_on_the_probability_scale():
    x = np.array([-1.3, -0.2, 0.1, 0.4, 0.45, 0.9, 1.7, 2.2])
    on_x = bandcore.sup_test(x, "norm", statistic="hc", alternative="greater")
    on_u = bandcore.sup_test(stats.norm.cdf(x), "uniform", statistic="hc", alternative="greater")
    assert on_x.statistic == on_u.statistic and on_x.pvalue == on_u.pvalue
    assert on_x.statistic_location in x
    statistic, pvalue = on_x
    assert (statistic, pvalue) == (on_x.statistic, on_x.pvalue)
    assert on_x.range == pytest.approx((1 / 8, 1 / 2))
    assert isinstance(on_x, tuple) and on_x == (statistic, pvalue) and on_x._asdict()["statistic_name"] == "hc+"


def test_a_statistic_that_is_a_function_of_dn_has_the_ks_p_value():
    # Bernoulli(0.7) takes one value inside (0, 1): M+ grows with D_n+ there.
    sample = [0, 0, 0, 0, 0, 1, 1, 1, 1, 1]
    bj = bandcore.sup_test(sample, "bernoulli", args=(0.7,), statistic="bj", alternative="greater")
    ks = bandcore.ks_1samp(sample, "bernoulli", args=(0.7,), alternative="greater")
    assert bj.pvalue == pytest.approx(ks.pvalue, rel=1e-13)


def test_critical_value_power_and_tail_agree():
    critical = bandcore.sup_critical_value(40, 0.05, statistic="bj")
    assert critical.probability == pytest.approx(0.05, rel=1e-11)
    assert bandcore.sup_sf(40, critical.value, statistic="bj") == pytest.approx(0.05, rel=1e-11)
    power = bandcore.sup_power(40, critical.value, "norm", "norm", statistic="bj")
    assert power == pytest.approx(0.05, rel=1e-11)
    shifted = bandcore.sup_power(40, critical.value, "norm", stats.norm(0.5), statistic="bj")
    assert 0.5 < shifted < 1


def test_sup_sf_takes_arrays_of_thresholds():
    # For n = 1, M+ = K(1, U) = -log U: P(M+ >= c) = exp(-c), a closed form, entrywise over t
    # in its shape; NaN gives NaN.
    t = np.array([[0.1, 1.0, 5.0], [20.0, 0.1, np.nan]])
    tail = bandcore.sup_sf(1, t, statistic="bj", alternative="greater", workers=2)
    assert tail.shape == t.shape and np.isnan(tail[1, 2])
    assert tail[:, :2].ravel() == pytest.approx(np.exp(-t[:, :2].ravel()), rel=1e-12)
    assert tail[0, 2] == pytest.approx(np.exp(-5.0), rel=1e-12)
    assert isinstance(bandcore.sup_sf(1, 1.0, statistic="bj", alternative="greater"), float)
    assert bandcore.sup_sf(1, [], statistic="bj").shape == (0,)


def test_bad_input_is_a_value_error():
    with pytest.raises(ValueError, match="unknown statistic 'bk'"):
        bandcore.sup_test([1, 2, 3], "poisson", args=(2,), statistic="bk")
    with pytest.raises(ValueError, match="reaches F = 0"):
        bandcore.sup_test([1, 2, 3], "poisson", args=(2,), statistic="hc", range=(0, 0.5))
    with pytest.raises(ValueError, match="empty"):
        bandcore.sup_test([], "norm")
    with pytest.raises(ValueError, match="empty"):
        bandcore.sup_test(np.zeros((2, 0)), "norm", axis=1)


def test_missing_values_follow_the_library_policy():
    x = [0.1, 0.35, float("nan"), 0.6, 0.8]
    with pytest.warns(bandcore.MissingValueWarning, match="1 missing value"):
        omitted = bandcore.sup_test(x, "uniform", statistic="bj")
    assert tuple(omitted) == tuple(bandcore.sup_test([0.1, 0.35, 0.6, 0.8], "uniform", statistic="bj"))
    with pytest.raises(ValueError, match="missing value"):
        bandcore.sup_test(x, "uniform", statistic="bj", nan_policy="raise")
    assert np.isnan(bandcore.sup_test(x, "uniform", statistic="bj", nan_policy="propagate").pvalue)
    with pytest.raises(ValueError, match="infinite values are refused"):
        bandcore.sup_test([0.1, float("inf")], "uniform", statistic="bj")


def test_a_discrete_f_given_as_a_function_is_its_step_function():
    x = [3, 4, 4, 5, 2, 6, 1, 4]
    as_code = bandcore.sup_test(x, lambda t: stats.poisson.cdf(t, 4), statistic="bj")
    # F's values from scipy, not Boost: equal to their last digits.
    assert tuple(as_code) == pytest.approx(tuple(bandcore.sup_test(x, "poisson:4", statistic="bj")), rel=1e-12)


@pytest.mark.parametrize("statistic", ["bj", "hc", "renyi"])
def test_a_batch_is_the_single_tests(statistic):
    """A batch along an axis is the tests of its slices to the last bit, for a discrete F (whose
    equal statistics share a band) and a continuous scipy F (whose locations come back on the
    sample's scale)."""
    rng = np.random.default_rng(5)
    counts = rng.poisson(3, size=(4, 20, 3)).astype(float)
    normal = rng.normal(size=(5, 30))
    for x, cdf, args, axis in ((counts, "poisson", (3,), 1), (normal, "norm", (), -1)):
        batch = bandcore.sup_test(x, cdf, args=args, statistic=statistic, axis=axis, workers=2)
        moved = np.moveaxis(x, axis, -1)
        assert batch.pvalue.shape == moved.shape[:-1]
        for index in np.ndindex(moved.shape[:-1]):
            one = bandcore.sup_test(moved[index], cdf, args=args, statistic=statistic)
            assert (batch.statistic[index], batch.pvalue[index]) == tuple(one)
            assert batch.statistic_location[index] == one.statistic_location
            assert batch.statistic_level[index] == one.statistic_level
            assert batch.statistic_sign[index] == one.statistic_sign
            assert batch.range[index] == one.range
            assert batch.underflow[index] == one.underflow


def test_a_batch_with_missing_values_tests_each_sample_on_its_own():
    x = np.array([[1, 2, 3, 4, 2], [2, np.nan, 3, 5, 1]], dtype=float)
    with pytest.warns(bandcore.MissingValueWarning):
        omitted = bandcore.sup_test(x, "poisson", args=(3,), axis=1)
    assert omitted.pvalue[1] == bandcore.sup_test([2, 3, 5, 1], "poisson", args=(3,)).pvalue
    assert omitted.pvalue[0] == bandcore.sup_test(x[0], "poisson", args=(3,)).pvalue
    propagated = bandcore.sup_test(x, "poisson", args=(3,), axis=1, nan_policy="propagate")
    assert np.isnan(propagated.pvalue[1]) and not np.isnan(propagated.pvalue[0])


@pytest.mark.parametrize("statistic", ["hc", "bj", "rbj", "renyi", "renyi-upper"])
def test_every_law_has_the_ks_laws_edges(statistic):
    # With no sample every statistic is 0: P(T >= t) = 1 for t <= 0, 0 above, as for D_n.
    for t in (-1.0, 0.0, 0.5):
        expected = 1.0 if t <= 0 else 0.0
        assert bandcore.sup_sf(0, t, statistic=statistic) == expected
        assert bandcore.ks_dist(0).sf(t) == expected
    # A level outside (0, 1) is refused with the KS critical value's message.
    for alpha in (0.0, 1.0, -0.5, 1.5, float("nan")):
        with pytest.raises(ValueError) as ks:
            bandcore.ks_critical_value(10, alpha)
        with pytest.raises(ValueError) as sup:
            bandcore.sup_critical_value(10, alpha, statistic=statistic)
        assert str(sup.value) == str(ks.value) == "the level alpha must lie in (0, 1)"


def test_every_statistic_of_the_registry_is_a_test():
    # The library's registry names the statistics sup_test takes: ks first (the KS test), then
    # the sup statistics, each of which gives the test's result under its own name.
    entries = bandcore.statistics()
    assert entries[0].name == "ks" and not entries[0].sup
    x = [0.05, 0.3, 0.42, 0.7, 0.9]
    assert bandcore.sup_test(x, "uniform", statistic="ks").pvalue == bandcore.ks_1samp(x, "uniform").pvalue
    for entry in entries[1:]:
        assert entry.sup and entry.has_law and entry.sides == ("two-sided", "greater", "less")
        result = bandcore.sup_test(x, "uniform", statistic=entry.name, alternative="greater")
        assert result.statistic_name == entry.name + "+"
        assert 0 < result.pvalue <= 1
