"""The one-sample Kolmogorov-Smirnov test with scipy's interface and exact p-values for any F."""

import warnings

import numpy as np

from . import _core
from ._distributions import for_sample, resolve
from ._nan_policy import each_sample, split_missing

METHODS = ("exact", "auto")


class FitWarning(UserWarning):
    """The sample does not fit F as the exact test assumes: values off the atoms of a discrete
    F, outside its support, ties against a continuous F, or probabilities that were normalised."""


class KstestResult:
    """Like scipy's KstestResult: unpacks to (statistic, pvalue); statistic_location is the
    sample value at which the statistic is attained (at it or just left of it, for a discrete
    F) and statistic_sign is +1 where the empirical CDF lies above F there, -1 where below
    (always +1 for 'greater', -1 for 'less'). Arrays for a batch, scalars for one sample.

    warnings: the fit warnings, a tuple of the library's sentences (for a batch, an object
    array of such tuples); diagnostics: the counts behind them, a bandcore.FitDiagnostics (an
    object array of them for a batch); underflow: the p-value is below the smallest normal
    double and reported as 0."""

    __slots__ = ("statistic", "pvalue", "statistic_location", "statistic_sign", "warnings", "underflow",
                 "diagnostics")

    def __init__(self, statistic, pvalue, statistic_location, statistic_sign, warnings=(), underflow=False,
                 diagnostics=None):
        self.statistic = statistic
        self.pvalue = pvalue
        self.statistic_location = statistic_location
        self.statistic_sign = statistic_sign
        self.warnings = warnings
        self.underflow = underflow
        self.diagnostics = diagnostics

    def __iter__(self):
        return iter((self.statistic, self.pvalue))

    def __len__(self):
        return 2

    def __getitem__(self, index):
        return (self.statistic, self.pvalue)[index]

    def __repr__(self):
        return (f"KstestResult(statistic={self.statistic!r}, pvalue={self.pvalue!r}, "
                f"statistic_location={self.statistic_location!r}, statistic_sign={self.statistic_sign!r})")


def workers_argument(workers):
    """workers as the library takes it: a count of threads, or 0 or a negative number (scipy's
    -1) for every CPU the process may use; None is every CPU too. Only the type is checked here."""
    if workers is None:
        return 0
    # The type first: an array compared with a number would raise numpy's "truth value is ambiguous".
    if isinstance(workers, (bool, np.bool_)) or not isinstance(workers, (int, np.integer)):
        raise TypeError(f"workers must be an integer (0 or negative: every CPU), not {type(workers).__name__}")
    return int(min(max(workers, -1), 2**31 - 1))  # C's int; more threads than items are not started anyway


def _row_findings(hypothesis, rows, results):
    """(warnings, diagnostics) of every row: the library's, except for a continuous scipy F, whose
    support and ties the library counts on the sample's own scale (on the probability scale the
    far tails round to F = 0 or 1, and would look outside the support and tied)."""
    if hypothesis.support is None:
        return [r.warnings for r in results], [r.diagnostics for r in results]
    diagnostics = _core.continuous_support_diagnostics(rows, *hypothesis.support)
    # The uniform F of the transform has no notes of its own to add.
    return [d.warnings() for d in diagnostics], diagnostics


def _report(row_warnings, strict):
    """One FitWarning (or, strict, one ValueError) for the whole call."""
    flagged = [w for w in row_warnings if w]
    if not flagged:
        return
    distinct = list(dict.fromkeys(w for found in flagged for w in found))
    text = "; ".join(distinct)
    if len(row_warnings) > 1:
        text = f"in {len(flagged)} of {len(row_warnings)} samples: {text}"
    if strict:
        raise ValueError(f"the sample does not fit F: {text}")
    warnings.warn(text, FitWarning, stacklevel=3)


def ks_1samp(x, cdf, args=(), alternative="two-sided", method="exact", *, axis=0, workers=1, strict=False,
             nan_policy="omit"):
    """Exact one-sample KS test of x against F, for continuous, discrete and mixed F.

    cdf: a scipy.stats distribution name ('norm', 'poisson', with `args`), a scipy distribution
    (frozen or not, continuous or discrete), a bandcore.Distribution (also as a spec string
    such as 'poisson:3'), or a callable CDF: a frozen distribution's cdf is that distribution;
    any other callable is continuous unless it jumps at the sample's values, where it is the
    step function on the whole numbers it is (or refused). The statistic takes the left
    limits F(x-) into account, and the p-value is P(D_n >= observed) under F exactly.

    alternative (scipy's meaning): 'two-sided' uses D_n = sup |F_n - F|, 'greater' uses
    D_n+ = sup (F_n - F) and 'less' uses D_n- = sup (F - F_n), left limits included.

    When the sample does not fit F as the test assumes (values off the atoms of a discrete F,
    outside its support, ties against a continuous F) the result's `warnings` say so and one
    bandcore.FitWarning is issued per call; strict=True raises ValueError instead.

    x with more than one dimension is a batch: one test per slice along `axis` (scipy's
    meaning; axis=None flattens), computed on `workers` threads (0 or negative, scipy's -1
    among them: every CPU the process may use).
    method: 'exact' (or 'auto', which is the same here): no approximation is offered.

    nan_policy (the library's one policy): 'omit' (default) drops NaN values with a
    bandcore.MissingValueWarning, 'raise' refuses them, 'propagate' gives NaN for a sample that
    holds one; an infinite value is a ValueError under every policy."""
    x, nan_rows = split_missing(x, axis, nan_policy)
    if nan_rows is not None:  # each sample on its own, its NaN dropped (or its result NaN)
        return each_sample(nan_rows, lambda row: ks_1samp(row, cdf, args, alternative, method, workers=workers,
                                                          strict=strict), KstestResult)
    if method not in METHODS:
        raise ValueError(f"method must be 'exact' or 'auto' (bandcore computes exact p-values only), not {method!r}")
    threads = workers_argument(workers)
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
    batch_shape = x.shape[:-1]
    rows = np.ascontiguousarray(x.reshape(-1, n))
    _core.require_finite_rows(rows)  # on the sample's own scale, before any transform
    scaled = rows
    if hypothesis.transform is not None:
        scaled = np.ascontiguousarray(np.asarray(hypothesis.transform(rows), dtype=float).reshape(rows.shape))
        _core.require_distribution_rows(rows, scaled)  # a 2 * norm.cdf is no distribution function
    hypothesis = for_sample(hypothesis, rows)  # a callable that jumps at the sample is no continuous F
    if hypothesis.transform is None:
        scaled = rows
    # A continuous F is nondecreasing, so sorting is kept by the transform and
    # sup (F_n - F), sup (F - F_n) are the same on both scales: every alternative carries over.
    results = _core.ks_test_rows(scaled, hypothesis.distribution, threads, alternative)
    row_warnings, row_diagnostics = _row_findings(hypothesis, rows, results)
    _report(row_warnings, strict)
    count = len(results)
    statistic = np.fromiter((r.statistic for r in results), float, count)
    pvalue = np.fromiter((r.pvalue for r in results), float, count)
    location = np.fromiter((r.location for r in results), float, count)
    sign = np.fromiter((r.sign for r in results), int, count)
    underflow = np.fromiter((r.underflow for r in results), bool, count)
    if hypothesis.transform is not None:
        # The location on the probability scale is the transform of a sample value: find it.
        column = np.argmax(scaled == location[:, None], axis=1)
        location = rows[np.arange(rows.shape[0]), column]
    if not batch_shape:
        return KstestResult(float(statistic[0]), float(pvalue[0]), float(location[0]), int(sign[0]),
                            row_warnings[0], bool(underflow[0]), row_diagnostics[0])

    def objects(values):
        out = np.empty(count, dtype=object)
        out[:] = values
        return out.reshape(batch_shape)

    return KstestResult(statistic.reshape(batch_shape), pvalue.reshape(batch_shape),
                        location.reshape(batch_shape), sign.reshape(batch_shape), objects(row_warnings),
                        underflow.reshape(batch_shape), objects(row_diagnostics))


def kstest(rvs, cdf, args=(), N=20, alternative="two-sided", method="exact", *, axis=0, workers=1, strict=False,
           nan_policy="omit"):
    """scipy.stats.kstest's argument order: rvs is the sample (or the name of a scipy
    distribution to draw N values from, as scipy does); cdf as for ks_1samp, or a second
    sample (an array-like of numbers), which makes it the exact two-sample test
    bandcore.ks_2samp(rvs, cdf, alternative, method, axis=axis, nan_policy=nan_policy) (args, workers and strict do
    not apply to it)."""
    if isinstance(rvs, str):
        from scipy import stats

        rvs = getattr(stats, rvs).rvs(*args, size=N)
    elif callable(rvs):
        rvs = rvs(*args, size=N)
    if not isinstance(cdf, str) and not callable(cdf) and not isinstance(cdf, _core.Distribution):
        if hasattr(cdf, "__len__") and not hasattr(cdf, "dist"):
            from ._ks2samp import ks_2samp

            return ks_2samp(rvs, cdf, alternative, method, axis=axis, nan_policy=nan_policy)
    return ks_1samp(rvs, cdf, args, alternative, method, axis=axis, workers=workers, strict=strict,
                    nan_policy=nan_policy)
