"""Simultaneous ECDF bands from pointwise binomial levels with their exact level (the band of
the equal-local-levels statistic) and simulation-based calibration by the exact ell test:
conversions of the library's ell_band and sbc_test."""

import numpy as np

from . import _core
from ._distributions import resolve
from ._axis_nan_policy import Test, objects, run
from ._ks import workers_argument
from ._results import result_type

EllBandResult = result_type("EllBandResult", ("gamma", "coverage"),
                            ("coverage_above", "n", "alpha", "points", "lower", "upper", "lower_ecdf", "upper_ecdf",
                             "lower_difference", "upper_difference"), """\
The band of pointwise binomial levels with its exact simultaneous level: a tuple
(gamma, coverage) with the band as numpy arrays.

Attributes
----------
gamma : float
    The largest pointwise level whose band holds the whole ECDF with probability >= 1 - alpha.
coverage, coverage_above : float
    That probability at gamma, and just above gamma (where the band is narrower).
points : ndarray
    The values u = F(x) of the evaluation points, ascending.
lower, upper : ndarray of int
    The counts n F_n allowed at each point.
lower_ecdf, upper_ecdf, lower_difference, upper_difference : ndarray
    The same as ECDF values (count / n) and as the difference F_n - F.""")

EllQqBandResult = result_type("EllQqBandResult", ("gamma", "coverage"),
                              ("critical", "n", "alpha", "theoretical", "lower", "upper", "lower_probability",
                               "upper_probability"), """\
The ell band of a continuous F on the quantile scale (a Q-Q plot's band) with its exact level:
a tuple (gamma, coverage) with the band as numpy arrays, entry i - 1 for the order statistic
X_(i).

Attributes
----------
gamma : float
    The pointwise level: X_(i) lies within F^-1 of the Beta(i, n - i + 1) quantiles gamma / 2
    and 1 - gamma / 2.
coverage : float
    The probability that every order statistic lies inside (1 - alpha to 1e-12).
critical : float
    -log(gamma), the two-sided ell test's critical value at alpha.
theoretical : ndarray
    F^-1((i - 1/2) / n), the Q-Q plot's abscissae.
lower, upper : ndarray
    The interval of X_(i); lower_probability and upper_probability the same on F's scale.""")

SbcTestResult = result_type("SbcTestResult", ("statistic", "pvalue"),
                            ("max_rank", "simulations", "counts", "underflow", "band"), """\
Simulation-based calibration by the exact ell test: a tuple (statistic, pvalue) of arrays,
one entry per parameter.

Attributes
----------
counts : ndarray of int, (parameters, max_rank + 1)
    The counts of ranks <= k at the band's points (k + 1) / (L + 1).
underflow : ndarray of bool
    A p-value below the smallest normal double, reported as 0.
band : EllBandResult
    The band of the rank ECDFs (a parameter's ECDF leaves it exactly when its p-value is <= alpha).
name : ndarray or None
    A DataFrame's column names, one per parameter.""", optional=("name",))


def _band_result(band):
    return EllBandResult(band.gamma, band.coverage, coverage_above=band.coverage_above, n=band.n, alpha=band.alpha,
                         points=np.asarray(band.points, dtype=float), lower=np.asarray(band.lower, dtype=int),
                         upper=np.asarray(band.upper, dtype=int), lower_ecdf=np.asarray(band.lower_ecdf),
                         upper_ecdf=np.asarray(band.upper_ecdf), lower_difference=np.asarray(band.lower_difference),
                         upper_difference=np.asarray(band.upper_difference))


def ell_band(n, points, alpha=0.05):
    """The simultaneous (1 - alpha) band of the ECDF of n values from F built from pointwise
    binomial levels: at each point u = F(x) the counts k = n F_n(x) with P(B <= k) and
    P(B >= k) both >= gamma / 2, B ~ Binomial(n, u), gamma the largest level with simultaneous
    coverage >= 1 - alpha, exact (bandcore::ell_band). points: an int K (the points j / (K + 1),
    j = 1 .. K: PIT values, or ranks 0 .. K), an array of values of F in [0, 1], or a discrete
    F (a scipy discrete distribution, a library text such as 'binomial:4,0.3' or a
    bandcore.Distribution): its atoms. Returns an EllBandResult."""
    if isinstance(points, (int, np.integer)) and not isinstance(points, (bool, np.bool_)):
        return _band_result(_core.ell_band_equally_spaced(n, float(alpha), int(points)))
    if isinstance(points, str) or isinstance(points, _core.Distribution) or hasattr(points, "dist") or \
            hasattr(points, "pmf"):
        return _band_result(_core.ell_band_atoms(n, float(alpha), resolve(points).distribution))
    return _band_result(_core.ell_band_at(n, float(alpha), np.asarray(points, dtype=float).ravel()))


def ell_qq_band(n, cdf, args=(), alpha=0.05):
    """The simultaneous (1 - alpha) band of a Q-Q plot of n values against a continuous F from
    equal local levels: each order statistic X_(i) within F^-1 of the Beta(i, n - i + 1)
    quantiles gamma / 2 and 1 - gamma / 2, gamma exact (bandcore::ell_qq_band; a sample leaves
    the band exactly when the two-sided ell test rejects it at alpha). cdf: a scipy continuous
    distribution (frozen or with args), a library text such as 'normal:0,1' or a
    bandcore.Distribution. Returns an EllQqBandResult; plot upper and lower against
    theoretical."""
    from ._ks_tools import _distribution

    band = _core.ell_qq_band(n, float(alpha), _distribution(cdf, args))
    return EllQqBandResult(band.gamma, band.coverage, critical=band.critical, n=band.n, alpha=band.alpha,
                           theoretical=np.asarray(band.theoretical), lower=np.asarray(band.lower),
                           upper=np.asarray(band.upper), lower_probability=np.asarray(band.lower_probability),
                           upper_probability=np.asarray(band.upper_probability))


def ell_2samp(x, y, alternative="two-sided", *, axis=0, nan_policy="propagate", keepdims=False):
    """The two-sample equal-local-levels test: at each end of a block of tied pooled values,
    -log of the hypergeometric tail of the count of x among the first N pooled values (upper
    side: x's ECDF above y's; each tail doubled two-sided), the statistic the largest of them,
    with its exact p-value given the ties on the two-sample engine (bandcore::ell_2samp): an
    ECDF against a second (say, predictive) sample, or two chains' rank ECDFs. axis,
    nan_policy and keepdims as for ks_2samp (pairs of slices of a batch, scipy's conventions).
    Returns a Ks2sampResult."""
    from ._ks2samp import TWO_SAMPLE, _columns

    def rows_test(a, b):
        results = [_core.two_sample_test(a[i] if a.shape[0] > 1 else a[0], b[i] if b.shape[0] > 1 else b[0], "ell",
                                         alternative) for i in range(max(a.shape[0], b.shape[0]))]
        return _columns(results, "exact", a.shape[1], b.shape[1])

    def lazy(a, b, axis, keepdims=False):
        return ell_2samp(a, b, alternative, axis=axis, nan_policy=nan_policy, keepdims=keepdims)

    return run(TWO_SAMPLE, (x, y), rows_test, axis=axis, nan_policy=nan_policy, keepdims=keepdims, lazy=lazy)


def sbc_test(ranks, max_rank, alpha=0.05, *, axis=0, workers=0, nan_policy="propagate", keepdims=False):
    """Simulation-based calibration: ranks (whole numbers 0 .. max_rank, the rank of the true
    value among max_rank posterior draws) as an array of simulations x parameters (axis: the
    simulations' axis or axes, scipy's conventions as for ks_1samp; a 1-D array is one
    parameter; a DataFrame's columns are parameters, their names the result's `name`). Each
    parameter's ranks are tested against the discrete uniform F on 0 .. max_rank by the
    two-sided equal-local-levels statistic, with its exact p-value, on `workers` threads (0 or
    negative: every CPU); the result holds the band of the rank ECDFs at level alpha and each
    parameter's counts for plotting (bandcore::sbc_test). nan_policy: 'propagate' (the
    default) gives NaN for a parameter with a NaN rank (its counts -1), 'omit' leaves NaN out,
    which must leave every parameter the same number of simulations (one band is theirs),
    'raise' refuses NaN. Returns an SbcTestResult."""
    threads = workers_argument(workers)
    sizes = set()

    def rows_test(rows):
        sizes.add(rows.shape[1])
        if len(sizes) > 1:
            raise ValueError(f"with the NaN ranks left out the parameters keep different numbers of simulations "
                             f"({', '.join(str(n) for n in sorted(sizes))}); their band is one: leave out whole "
                             "simulations instead")
        r = _core.sbc_test_rows(rows, max_rank, float(alpha), threads)
        return {"statistic": np.asarray(r.statistics), "pvalue": np.asarray(r.pvalues),
                "max_rank": [r.max_rank], "simulations": [r.simulations],
                "counts": np.asarray(r.counts, dtype=int), "underflow": np.asarray(r.underflow, dtype=bool),
                "band": [_band_result(r.band)], "name": objects([None] * rows.shape[0])}

    if np.ndim(ranks) == 1 and not hasattr(ranks, "columns"):
        ranks = np.asarray(ranks, dtype=float)[:, None]  # one parameter, as a batch of one
    width = int(max_rank) + 1 if isinstance(max_rank, (int, np.integer)) and 0 <= max_rank < 2**31 - 1 else 0
    test = Test(SbcTestResult, {"statistic": np.nan, "pvalue": np.nan, "max_rank": max_rank, "simulations": None,
                                "counts": np.full(width, -1), "underflow": False, "band": None, "name": None},
                constants=("max_rank", "simulations", "band"))
    return run(test, (ranks,), rows_test, axis=axis, nan_policy=nan_policy, keepdims=keepdims)
