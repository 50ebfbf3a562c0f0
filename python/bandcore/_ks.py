"""The one-sample Kolmogorov-Smirnov test with scipy's interface and exact p-values for any F."""

import os

import numpy as np

from . import _core
from ._distributions import resolve

ALTERNATIVES = ("two-sided", "less", "greater")
METHODS = ("exact", "auto")


class KstestResult:
    """Like scipy's KstestResult: unpacks to (statistic, pvalue); statistic_location is the
    sample value at which D_n is attained (at it or just left of it, for a discrete F) and
    statistic_sign is +1 where the empirical CDF lies above F there, -1 where below. Arrays
    for a batch, scalars for one sample."""

    __slots__ = ("statistic", "pvalue", "statistic_location", "statistic_sign")

    def __init__(self, statistic, pvalue, statistic_location, statistic_sign):
        self.statistic = statistic
        self.pvalue = pvalue
        self.statistic_location = statistic_location
        self.statistic_sign = statistic_sign

    def __iter__(self):
        return iter((self.statistic, self.pvalue))

    def __len__(self):
        return 2

    def __getitem__(self, index):
        return (self.statistic, self.pvalue)[index]

    def __repr__(self):
        return (f"KstestResult(statistic={self.statistic!r}, pvalue={self.pvalue!r}, "
                f"statistic_location={self.statistic_location!r}, statistic_sign={self.statistic_sign!r})")


def resolve_workers(workers):
    """scipy's convention: a positive count, or -1 for every core."""
    if workers is None or workers == -1:
        return os.cpu_count() or 1
    if isinstance(workers, (bool, np.bool_)) or not isinstance(workers, (int, np.integer)) or workers < 1:
        raise ValueError(f"workers must be a positive integer or -1 (all cores), not {workers!r}")
    return int(workers)


def check_alternative(alternative):
    if alternative not in ALTERNATIVES:
        raise ValueError(f"alternative must be one of {', '.join(map(repr, ALTERNATIVES))}, not {alternative!r}")
    if alternative != "two-sided":
        # The one place where the one-sided tests D_n^+ ('greater') and D_n^- ('less') are to be
        # wired to the library once it computes them for any F.
        raise NotImplementedError(f"alternative={alternative!r}: only the two-sided exact test is available in "
                                  "this version of bandcore (one-sided tests for any F are coming)")


def ks_1samp(x, cdf, args=(), alternative="two-sided", method="exact", *, axis=0, workers=1):
    """Exact one-sample KS test of x against F, for continuous, discrete and mixed F.

    cdf: a scipy.stats distribution name ('norm', 'poisson', with `args`), a scipy distribution
    (frozen or not, continuous or discrete), a bandcore.Distribution (also as a spec string
    such as 'poisson:3'), or a callable taken as a continuous CDF. The statistic takes the left
    limits F(x-) into account, and the p-value is P(D_n >= observed) under F exactly.

    x with more than one dimension is a batch: one test per slice along `axis` (scipy's
    meaning; axis=None flattens), computed on `workers` threads (-1: all cores).
    method: 'exact' (or 'auto', which is the same here): no approximation is offered."""
    check_alternative(alternative)
    if method not in METHODS:
        raise ValueError(f"method must be 'exact' or 'auto' (bandcore computes exact p-values only), not {method!r}")
    threads = resolve_workers(workers)
    hypothesis = resolve(cdf, args)
    x = np.asarray(x, dtype=float)
    if axis is None:
        x = x.ravel()
        axis = 0
    if x.ndim == 0:
        x = x.reshape(1)
    x = np.moveaxis(x, axis, -1)
    n = x.shape[-1]
    if n == 0:
        raise ValueError("the sample is empty")
    if np.isnan(x).any():
        raise ValueError("the sample holds NaN")
    batch_shape = x.shape[:-1]
    rows = np.ascontiguousarray(x.reshape(-1, n))
    scaled = rows
    if hypothesis.transform is not None:
        scaled = np.ascontiguousarray(np.asarray(hypothesis.transform(rows), dtype=float).reshape(rows.shape))
        if np.isnan(scaled).any():
            raise ValueError("the CDF gives NaN at a sample value")
    statistic, pvalue, location, sign = _core.ks_test_rows(scaled, hypothesis.distribution, threads)
    pvalue = np.clip(pvalue, 0.0, 1.0)  # a sum of positive terms may round one ulp above 1
    if hypothesis.transform is not None:
        # The location on the probability scale is the transform of a sample value: find it.
        column = np.argmax(scaled == location[:, None], axis=1)
        location = rows[np.arange(rows.shape[0]), column]
    if not batch_shape:
        return KstestResult(float(statistic[0]), float(pvalue[0]), float(location[0]), int(sign[0]))
    return KstestResult(statistic.reshape(batch_shape), pvalue.reshape(batch_shape),
                        location.reshape(batch_shape), sign.reshape(batch_shape))


def kstest(rvs, cdf, args=(), N=20, alternative="two-sided", method="exact", *, axis=0, workers=1):
    """scipy.stats.kstest's argument order, one-sample only: rvs is the sample (or the name of
    a scipy distribution to draw N values from, as scipy does); cdf as for ks_1samp. A sample
    as `cdf` (the two-sample test) is not offered."""
    if isinstance(rvs, str):
        from scipy import stats

        rvs = getattr(stats, rvs).rvs(*args, size=N)
    elif callable(rvs):
        rvs = rvs(*args, size=N)
    if not isinstance(cdf, str) and not callable(cdf) and not isinstance(cdf, _core.Distribution):
        if hasattr(cdf, "__len__") and not hasattr(cdf, "dist"):
            raise NotImplementedError("bandcore.kstest is one-sample only: cdf must be a distribution, not a sample")
    return ks_1samp(rvs, cdf, args, alternative, method, axis=axis, workers=workers)
