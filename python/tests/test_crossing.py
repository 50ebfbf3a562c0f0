"""Boundary-crossing functions: closed forms, agreement between methods, and properties on
random boundaries (hypothesis)."""

import math

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import bandcore


def test_single_sample_closed_form():
    # n = 1: stay strictly between means g_steps[0] > U > ... : P(a < U < b) for g = [b], h = [a].
    p = bandcore.ecdf_noncrossing_probability(1, [0.8], [0.25])
    assert p.noncrossing == pytest.approx(0.55, rel=1e-14)
    assert p.crossing == pytest.approx(0.45, rel=1e-14)


@pytest.mark.parametrize("intensity", [0.5, 3.0, 40.0])
def test_poisson_no_point_allowed(intensity):
    # An empty h_steps admits no point at all: P = P(N(1) = 0) = exp(-intensity).
    p = bandcore.poisson_noncrossing_probability(intensity, [], [])
    assert p.noncrossing == pytest.approx(math.exp(-intensity), rel=1e-13)
    assert p.by_count[0] == pytest.approx(math.exp(-intensity), rel=1e-13)


@pytest.mark.parametrize("method", ["polynomial", "n2", "n2logn"])
@pytest.mark.parametrize("n", [3, 25])
def test_one_sided_methods_match_two_sided_engine(method, n):
    rng = np.random.default_rng(n)
    lower = np.sort(rng.uniform(0, 1, n))
    upper = np.sort(rng.uniform(0, 1, n)) * 0.5
    two_sided_lower = bandcore.ecdf_noncrossing_probability(n, lower, []).noncrossing  # no upper boundary
    two_sided_upper = bandcore.ecdf_noncrossing_probability(n, [], upper).noncrossing
    assert bandcore.ecdf_one_sided_noncrossing_probability(n, lower, "lower", method) == pytest.approx(
        two_sided_lower, rel=1e-10, abs=1e-300)
    assert bandcore.ecdf_one_sided_noncrossing_probability(n, upper, "upper", method) == pytest.approx(
        two_sided_upper, rel=1e-10, abs=1e-300)


@st.composite
def band(draw):
    """A random KS-like band: n, the upper steps h_i <= the lower steps g_i of the same count."""
    n = draw(st.integers(1, 40))
    centre = np.sort(np.array(draw(st.lists(st.floats(0, 1), min_size=n, max_size=n))))
    width = draw(st.floats(0.0, 0.3))
    g = np.minimum(centre + width, 1.0)
    h = np.maximum(centre - width, 0.0)
    return n, g, h


@settings(max_examples=30, deadline=None)
@given(band(), st.floats(0.0, 0.2))
def test_probabilities_add_to_one_and_grow_with_the_band(case, widen):
    n, g, h = case
    narrow = bandcore.ecdf_noncrossing_probability(n, g, h)
    assert narrow.noncrossing + narrow.crossing == pytest.approx(1.0, abs=1e-13)
    assert 0 <= narrow.noncrossing <= 1 and 0 <= narrow.crossing <= 1
    wide = bandcore.ecdf_noncrossing_probability(n, np.minimum(g + widen, 1), np.maximum(h - widen, 0))
    assert wide.noncrossing >= narrow.noncrossing - 1e-13


@settings(max_examples=15, deadline=None)
@given(st.integers(1, 60), st.floats(0.0, 1.0), st.floats(0.0, 1.0), st.sampled_from(["poisson:2", "binomial:5,0.3",
                                                                                     None]))
def test_ks_sf_monotone_in_d(n, a, b, spec):
    dist = bandcore.ks_dist(n, spec)
    sf = dist.sf(np.array([min(a, b), max(a, b)]))
    assert sf[0] >= sf[1] - 1e-14
    assert dist.sf(min(a, b)) + dist.cdf(min(a, b)) == pytest.approx(1.0, abs=1e-13)
