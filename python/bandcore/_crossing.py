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
    """P(g < n F_n < h on [0, 1]) for the empirical CDF F_n of n uniforms, and its complement.

    Parameters
    ----------
    n : int
        The number of uniforms.
    g_steps, h_steps : array_like
        The lower and upper boundary steps (see the module's text); an empty h_steps: no upper
        boundary.

    Returns
    -------
    BandProbability
        (noncrossing, crossing, boundaries_cross), each probability with full relative
        precision (the crossing one a sum of positive terms).
    """
    noncrossing, crossing, cross = _core.ecdf_band_probability(n, _steps(g_steps, "g_steps"),
                                                               _steps(h_steps, "h_steps"))
    return BandProbability(_probability(noncrossing), _probability(crossing), cross)


def ecdf_crossing_probability(n, g_steps, h_steps):
    """1 - P(g < n F_n < h on [0, 1]), precise however small.

    Parameters
    ----------
    n : int
    g_steps, h_steps : array_like
        As for `ecdf_noncrossing_probability`.

    Returns
    -------
    float
    """
    return ecdf_noncrossing_probability(n, g_steps, h_steps).crossing


def poisson_noncrossing_probability(intensity, g_steps, h_steps):
    """The probability that a Poisson process on [0, 1] stays between the boundaries.

    Parameters
    ----------
    intensity : float
        The process's intensity.
    g_steps, h_steps : array_like
        The boundary steps, as for `ecdf_noncrossing_probability`.

    Returns
    -------
    PoissonBandProbability
        (noncrossing, crossing, boundaries_cross, by_count), by_count[k] = P(stay between and
        N(1) = k).
    """
    by_count, noncrossing, crossing, cross = _core.poisson_band_probability(
        float(intensity), _steps(g_steps, "g_steps"), _steps(h_steps, "h_steps"))
    return PoissonBandProbability(_probability(noncrossing), _probability(crossing), cross, by_count)


def ecdf_one_sided_noncrossing_probability(n, steps, side="lower", method="polynomial"):
    """The probability of staying on one side of one boundary.

    Parameters
    ----------
    n : int
        The number of uniforms.
    steps : array_like
        The boundary steps.
    side : {'lower', 'upper'}, optional
        P(g < n F_n on [0, 1]) for lower steps, P(n F_n < h) for upper steps.
    method : {'polynomial', 'n2', 'n2logn'}, optional
        The polynomial method (extended precision), or the O(n^2) or O(n^2 log n) one.

    Returns
    -------
    float
    """
    if side not in ("lower", "upper"):
        raise ValueError(f"side must be 'lower' or 'upper', not {side!r}")
    return _core.ecdf_one_sided_noncrossing(n, _steps(steps, "steps"), side == "lower", method)
