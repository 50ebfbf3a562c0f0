"""Discrete F against exact enumeration over multinomial counts; a mixed F against simulation;
both against the bandprob program."""

import itertools
import json
import math
import subprocess
from fractions import Fraction

import numpy as np
import pytest
from scipy import stats

import bandcore
from exact_laws import enumerate_law


def enumerate_statistic(n, probabilities):
    """{D_n: P(D_n = value)} exactly, over all counts of n samples on the atoms."""
    return enumerate_law(n, probabilities)


CASES = [  # (n, atoms, probabilities as fractions)
    (1, [0.0, 1.0], [Fraction(1, 3), Fraction(2, 3)]),
    (4, [0.0, 1.0, 2.0], [Fraction(1, 4), Fraction(1, 2), Fraction(1, 4)]),
    (5, [1.0, 2.0, 5.0, 7.0], [Fraction(1, 10), Fraction(3, 10), Fraction(2, 5), Fraction(1, 5)]),
    (7, [-1.0, 0.5, 3.0], [Fraction(1, 7), Fraction(2, 7), Fraction(4, 7)]),
    (12, [0.0, 1.0], [Fraction(1, 2), Fraction(1, 2)]),
]


@pytest.mark.parametrize("n, atoms, probabilities", CASES)
def test_sf_matches_enumeration(n, atoms, probabilities):
    law = enumerate_statistic(n, probabilities)
    F = bandcore.Distribution.discrete(atoms, [float(p) for p in probabilities])
    dist = bandcore.ks_dist(n, F)
    values = sorted(law)
    # At every attainable value (ties count as reaching it) and between them.
    probes = values + [(a + b) / 2 for a, b in zip(values, values[1:])]
    expected = [float(sum(p for v, p in law.items() if v >= d)) for d in probes]
    got = dist.sf(np.array([float(d) for d in probes]))
    np.testing.assert_allclose(got, expected, rtol=1e-11, atol=1e-15)


def test_pvalue_of_a_sample_matches_enumeration_through_scipy_binomial():
    # binom(3, 2/5) tabulated from scipy's support and pmf, against the enumeration.
    probabilities = [Fraction(math.comb(3, k)) * Fraction(2, 5)**k * Fraction(3, 5)**(3 - k) for k in range(4)]
    law = enumerate_statistic(6, probabilities)
    x = [0, 0, 0, 1, 3, 3]
    cumulative = list(itertools.accumulate(probabilities))
    counts = [x.count(k) for k in range(4)]
    observed = max(abs(Fraction(s, 6) - f) for s, f in zip(itertools.accumulate(counts), cumulative))
    result = bandcore.ks_1samp(x, stats.binom(3, 0.4))
    assert result.statistic == pytest.approx(float(observed), rel=1e-14)
    assert result.pvalue == pytest.approx(float(sum(p for v, p in law.items() if v >= observed)), rel=1e-11)


def test_atoms_too_small_to_move_f_are_kept():
    # Binomial(10, 0.004): the running sum of the probabilities stops moving before the last
    # atoms (P(X = 10) = 1e-24). Distribution.discrete used to refuse it, and the scipy table
    # dropped those atoms, so a sample value at 9 was called off the support.
    probabilities = [Fraction(math.comb(10, k)) * Fraction(1, 250)**k * Fraction(249, 250)**(10 - k)
                     for k in range(11)]
    F = bandcore.Distribution.discrete(np.arange(11.0), [float(p) for p in probabilities])
    assert F.jumps.shape == (11, 3) and np.any(F.jumps[:, 1] == F.jumps[:, 2])
    law = enumerate_statistic(4, probabilities)
    for d in (0.1, 0.3, 0.6, 0.85):  # away from the values D_4 takes
        exact = float(sum(p for v, p in law.items() if v >= Fraction(d)))
        assert bandcore.ks_dist(4, F).sf(d) == pytest.approx(exact, rel=1e-12)
    x = [0, 0, 1, 9]
    counts = [x.count(k) for k in range(11)]
    observed = max(abs(Fraction(s, 4) - f)
                   for s, f in zip(itertools.accumulate(counts), itertools.accumulate(probabilities)))
    exact = float(sum(p for v, p in law.items() if v >= observed))
    for cdf in (F, stats.binom(10, 0.004)):  # scipy's finite support is listed whole
        result = bandcore.ks_1samp(x, cdf, strict=True)  # no FitWarning: 9 is an atom
        assert result.statistic == pytest.approx(float(observed), rel=1e-14)
        assert result.pvalue == pytest.approx(exact, rel=1e-11)


# A mixed F: an atom of 0.3 at 0, uniform density 0.4 on (0, 1), an atom of 0.3 at 1.
MIXED = bandcore.Distribution.piecewise_linear([(0.0, 0.0, 0.3), (1.0, 0.7, 1.0)], [(0.5, 0.5)])


def mixed_sample(rng, shape):
    u = rng.random(shape)
    return np.where(u < 0.3, 0.0, np.where(u >= 0.7, 1.0, (u - 0.3) / 0.4))


def mixed_statistic(x):
    """D_n row by row, straight from the definition (right values and left limits)."""
    n = x.shape[1]
    x = np.sort(x, axis=1)
    F = np.where(x >= 1, 1.0, np.where(x > 0, 0.3 + 0.4 * x, 0.3))
    F_left = np.where(x > 1, 1.0, np.where(x > 0, 0.3 + 0.4 * np.minimum(x, 1), 0.0))
    above = np.apply_along_axis(lambda r: np.searchsorted(r, r, side="right"), 1, x) / n
    below = np.apply_along_axis(lambda r: np.searchsorted(r, r, side="left"), 1, x) / n
    return np.maximum(np.abs(above - F), np.abs(below - F_left)).max(axis=1)


@pytest.mark.parametrize("n", [5, 30])
def test_mixed_sf_matches_simulation(n):
    rng = np.random.default_rng(2024 + n)
    runs = 20000
    samples = mixed_sample(rng, (runs, n))
    simulated = mixed_statistic(samples)
    # The library's statistic is the definition's.
    batch = bandcore.ks_1samp(samples, MIXED, axis=1, workers=2)
    np.testing.assert_allclose(batch.statistic, simulated, rtol=1e-12)
    dist = bandcore.ks_dist(n, MIXED)
    for d in np.quantile(simulated, [0.5, 0.9, 0.99]):
        frequency = np.mean(simulated >= d)
        exact = dist.sf(d)
        assert abs(frequency - exact) <= 5 * np.sqrt(exact * (1 - exact) / runs)


@pytest.mark.parametrize("n, d, spec, cdf, args", [
    (20, 0.2, "poisson:3", "poisson", (3,)),
    (15, 0.1, "binomial:4,0.3", "binom", (4, 0.3)),
    (30, 0.25, "discrete-uniform:1,6", "randint", (1, 7)),
    (50, 0.15, None, None, ()),
])
def test_matches_bandprob(bandprob, n, d, spec, cdf, args):
    command = [bandprob, "ks", str(n), repr(d), "--json"] + (["--dist", spec] if spec else [])
    reference = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    # Through the C++ parser and through the table made from scipy's pmf: the same F.
    via_spec = bandcore.ks_dist(n, spec).sf(d) if spec else bandcore.ks_dist(n).sf(d)
    via_scipy = bandcore.ks_dist(n, cdf, args).sf(d) if cdf else via_spec
    assert via_spec == pytest.approx(reference["p_value"], rel=1e-14)
    assert via_scipy == pytest.approx(reference["p_value"], rel=1e-10)
    assert bandcore.ks_dist(n, spec).cdf(d) == pytest.approx(reference["cdf"], rel=1e-12)


def test_scipy_is_wrong_for_discrete_and_bandcore_is_not():
    # Under the null, at level 5%: scipy's continuous p-value rejects far too often; the exact
    # one rejects at most 5% (a discrete test is conservative), within 5 standard errors.
    rng = np.random.default_rng(7)
    x = rng.poisson(3, size=(2000, 50))
    ours = bandcore.ks_1samp(x, "poisson", (3,), axis=1, workers=2).pvalue
    theirs = np.array([stats.kstest(row, "poisson", args=(3,)).pvalue for row in x[:200]])
    assert np.mean(theirs < 0.05) > 0.5
    assert np.mean(ours < 0.05) <= 0.05 + 5 * np.sqrt(0.05 * 0.95 / 2000)
