"""Boundary-crossing probabilities of the empirical CDF of n uniforms and of a Poisson process.

Boundaries as boundary steps (non-decreasing lists in [0, 1]):
    g_steps[i] = inf{t : g(t) > i}      from there on the count must be at least i + 1;
    h_steps[i] = sup{t : h(t) < i + 1}  up to there the count may be at most i."""

from collections import namedtuple

import numpy as np

from . import _core

BandProbability = namedtuple("BandProbability", ["noncrossing", "crossing", "boundaries_cross"])
PoissonBandProbability = namedtuple("PoissonBandProbability",
                                    ["noncrossing", "crossing", "boundaries_cross", "by_count"])


def _steps(values, name):
    steps = np.ascontiguousarray(np.asarray(values, dtype=float).reshape(-1))
    if np.isnan(steps).any():
        raise ValueError(f"{name} holds NaN")
    return steps


def _probability(value):
    # A sum of positive terms can round a hair above 1 (one ulp); a probability it is not.
    return min(max(value, 0.0), 1.0)


def ecdf_noncrossing_probability(n, g_steps, h_steps):
    """P(g < n F_n < h on [0, 1]) and its complement, each with full relative precision (the
    crossing probability as a sum of positive terms). An empty h_steps: no upper boundary."""
    noncrossing, crossing, cross = _core.ecdf_band_probability(n, _steps(g_steps, "g_steps"),
                                                               _steps(h_steps, "h_steps"))
    return BandProbability(_probability(noncrossing), _probability(crossing), cross)


def ecdf_crossing_probability(n, g_steps, h_steps):
    """1 - P(g < n F_n < h on [0, 1]), precise however small."""
    return ecdf_noncrossing_probability(n, g_steps, h_steps).crossing


def poisson_noncrossing_probability(intensity, g_steps, h_steps):
    """For a Poisson process of the given intensity on [0, 1]: the probability of staying
    between the boundaries, its complement, and by_count[k] = P(stay between and N(1) = k)."""
    by_count, noncrossing, crossing, cross = _core.poisson_band_probability(
        float(intensity), _steps(g_steps, "g_steps"), _steps(h_steps, "h_steps"))
    return PoissonBandProbability(_probability(noncrossing), _probability(crossing), cross, by_count)


def ecdf_one_sided_noncrossing_probability(n, steps, side="lower", method="polynomial"):
    """P(g < n F_n on [0, 1]) for lower steps (side='lower') or P(n F_n < h) for upper steps
    (side='upper'), by the polynomial method (extended precision), 'n2' or 'n2logn'."""
    if side not in ("lower", "upper"):
        raise ValueError(f"side must be 'lower' or 'upper', not {side!r}")
    return _core.ecdf_one_sided_noncrossing(n, _steps(steps, "steps"), side == "lower", method)
