"""The one-sample Kolmogorov-Smirnov test with scipy's interface and exact p-values for any F."""

import warnings

import numpy as np

from . import _core
from ._axis_nan_policy import MissingValueWarning, Test, nan_policy_argument, objects, present_findings, run
from ._distributions import on_sample, resolve

from ._results import result_type

# scipy's methods: 'exact' and 'auto' (exact here, whatever n) and 'asymp', the asymptotic
# law (bandcore's ks_asymptotic_sf) for comparison.
METHODS = ("exact", "auto", "asymp")

KstestResult = result_type("KstestResult", ("statistic", "pvalue"),
                           ("statistic_location", "statistic_sign", "warnings", "underflow", "diagnostics"), """\
The result of a one-sample KS test, as scipy's KstestResult: a tuple (statistic, pvalue)
with further fields as attributes, all of them in ``_asdict()``.

Attributes
----------
statistic : float or ndarray
    D_n, D_n+ or D_n- by the alternative.
pvalue : float or ndarray
    P(D_n >= statistic) under F, exact (or by the asymptotic law for method='asymp').
statistic_location : float or ndarray
    The sample value at which the statistic is attained (at it or just left of it, for a
    discrete F).
statistic_sign : int or ndarray
    +1 where the empirical CDF lies above F there, -1 where below (always +1 for 'greater',
    -1 for 'less').
warnings : tuple of str, or ndarray of them
    The fit warnings, the library's sentences (and its sentence on an underflow).
underflow : bool or ndarray
    The p-value is below the smallest normal double and reported as 0.
diagnostics : FitDiagnostics, or ndarray of them
    The counts behind the warnings.
name : object
    The name of a pandas Series tested (the columns' names for a DataFrame's columns; a pair
    for two samples), else None.

Arrays (of the batch's shape) for a batch, scalars for one sample.""", optional=("name",))


def workers_argument(workers):
    """workers as the library takes it: a count of threads, or 0 or a negative number (scipy's
    -1) for every CPU the process may use; None is every CPU too. Only the type is checked here."""
    if workers is None:
        return 0
    # The type first: an array compared with a number would raise numpy's "truth value is ambiguous".
    if isinstance(workers, (bool, np.bool_)) or not isinstance(workers, (int, np.integer)):
        raise TypeError(f"workers must be an integer (0 or negative: every CPU), not {type(workers).__name__}")
    return int(min(max(workers, -1), 2**31 - 1))  # C's int; more threads than items are not started anyway


def _row_findings(hypothesis, rows, fields, threads):
    """(warnings, diagnostics) of every row: the library's, except for a continuous scipy F, whose
    support and ties the library counts on the sample's own scale (on the probability scale the
    far tails round to F = 0 or 1, and would look outside the support and tied)."""
    if hypothesis.support is None:
        return fields["warnings"], fields["diagnostics"]
    diagnostics = _core.continuous_support_diagnostics(rows, *hypothesis.support, threads)
    # The uniform F of the transform has no notes of its own to add.
    return [d.warnings() for d in diagnostics], diagnostics


def method_argument(method):
    """method as scipy names it; all but 'asymp' are the exact law here."""
    if not isinstance(method, str) or method not in METHODS:
        raise ValueError(f"method must be 'exact', 'auto' (both the exact law) or 'asymp' (the asymptotic law), "
                         f"not {method!r}")
    return method


def ks_1samp(x, cdf, args=(), alternative="two-sided", method="exact", *, axis=0, workers=1, strict=False,
             nan_policy="propagate", keepdims=False):
    """Exact one-sample Kolmogorov-Smirnov test of x against F, continuous, discrete or mixed.

    Parameters
    ----------
    x : array_like, numpy masked array, pandas Series or DataFrame, or dask array
        The sample. With more than one dimension, a batch: one test per slice along `axis`.
        Masked entries are left out; a Series' name (a DataFrame's column names) is the
        result's `name`; a dask array gives a lazy result of dask arrays (see below).
    cdf : str, scipy.stats distribution, bandcore.Distribution or callable
        F: a scipy.stats name ('norm', 'poisson', with `args`), a scipy distribution (frozen
        or not, continuous or discrete), a bandcore.Distribution or the library's text of one
        ('poisson:3', 'normal:0,1'), or a callable CDF: a frozen distribution's cdf is that
        distribution; any other callable is continuous unless it jumps at the sample's values,
        where it is the step function on the whole numbers it is (or refused): the library's
        rule, as R's functions take it.
    args : tuple, optional
        The parameters of a scipy name or distribution, or extra arguments of a callable.
    alternative : {'two-sided', 'less', 'greater'}, optional
        scipy's meaning: 'two-sided' uses D_n = sup |F_n - F|, 'greater' D_n+ = sup (F_n - F),
        'less' D_n- = sup (F - F_n), left limits F(x-) included. Any case and any start of a
        name ('t', 'g', 'l', as scipy takes them) is accepted: the library's one rule.
    method : {'exact', 'auto', 'asymp'}, optional
        'exact' and 'auto' (the same here, at every n): P(D_n >= observed) under F exactly.
        'asymp': the asymptotic law of a continuous F, for comparison (Kolmogorov's for
        two-sided, as scipy's; Smirnov's exp(-2 n d^2) for one side, as R's, where scipy keeps
        its exact law); it ignores the jumps of a discrete F.
    axis : int, tuple of ints or None, optional
        The axis (or axes, taken together) along which the samples lie; None: all of x is one
        sample.
    workers : int, optional
        Threads for a batch; 0 or negative (scipy's -1 among them): every CPU the process may use.
    strict : bool, optional
        Raise ValueError, instead of one bandcore.FitWarning per call, when the sample does not
        fit F as the test assumes (values off the atoms of a discrete F, outside its support,
        ties against a continuous F).
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        scipy's default 'propagate': a sample that holds NaN gives NaN statistic and p-value;
        'omit' drops NaN values with the library's notice (a bandcore.MissingValueWarning);
        'raise' refuses them. An infinite value is a ValueError under every policy. A sample
        left empty gives NaN, with one bandcore.SmallSampleWarning per call.
    keepdims : bool, optional
        Keep the tested axes in the result, as size one.

    Returns
    -------
    KstestResult
        A tuple (statistic, pvalue) with statistic_location, statistic_sign, warnings,
        underflow, diagnostics and name as attributes; arrays of the batch's shape for a
        batch. An underflow of the p-value is one bandcore.UnderflowWarning per call. For a
        dask array the numeric fields are dask arrays (warnings and diagnostics None).

    Examples
    --------
    >>> r = bandcore.ks_1samp([3, 4, 4, 5, 2, 6], "poisson", args=(4,))
    >>> statistic, pvalue = r
    """
    method_argument(method)
    threads = workers_argument(workers)
    hypothesis = resolve(cdf, args)

    def rows_test(rows):
        return _ks_rows(rows, hypothesis, alternative, method, threads)

    def lazy(block, axis, keepdims=False):
        return ks_1samp(block, cdf, args, alternative, method, axis=axis, workers=workers, strict=strict,
                        nan_policy=nan_policy, keepdims=keepdims)

    def counts(values, found):
        return ks_1samp_counts(values, cdf, args, alternative, counts=found, strict=strict, nan_policy=nan_policy)

    return run(ONE_SAMPLE, (x,), rows_test, axis=axis, nan_policy=nan_policy, keepdims=keepdims, strict=strict,
               lazy=lazy, counts=counts if method != "asymp" else None)


def _ks_rows(rows, hypothesis, alternative, method, threads):
    """The columns of the tests of the (count, n) rows against F, the whole batch in one call on
    the library's pool."""
    _core.require_finite_rows(rows)  # on the sample's own scale, before any transform
    hypothesis, scaled = on_sample(hypothesis, rows)
    # A continuous F is nondecreasing, so sorting is kept by the transform and
    # sup (F_n - F), sup (F - F_n) are the same on both scales: every alternative carries over.
    fields = _core.ks_test_rows_fields(np.ascontiguousarray(scaled), hypothesis.distribution, threads, alternative)
    row_warnings, row_diagnostics = _row_findings(hypothesis, rows, fields, threads)
    statistic, pvalue, location = fields["statistic"], fields["pvalue"], fields["location"]
    underflow = fields["underflow"]
    if hypothesis.transform is not None:
        # The location on the probability scale is the transform of a sample value: find it.
        column = np.argmax(scaled == location[:, None], axis=1)
        location = rows[np.arange(rows.shape[0]), column]
    if method == "asymp":
        pvalue = _core.ks_asymptotic_sf(rows.shape[1], statistic, alternative)
        underflow = pvalue < np.finfo(float).tiny
    return {"statistic": statistic, "pvalue": pvalue, "statistic_location": location,
            "statistic_sign": fields["sign"].astype(int), "underflow": underflow,
            "warnings": objects([tuple(w) for w in row_warnings]), "diagnostics": objects(row_diagnostics),
            "name": objects([None] * rows.shape[0])}


ONE_SAMPLE = Test(KstestResult, {"statistic": np.nan, "pvalue": np.nan, "statistic_location": np.nan,
                                 "statistic_sign": 0, "underflow": False, "warnings": (), "diagnostics": None,
                                 "name": None})


def kstest(rvs, cdf, args=(), N=20, alternative="two-sided", method="exact", *, axis=0, workers=1, strict=False,
           nan_policy="propagate", keepdims=False):
    """The KS test in scipy.stats.kstest's argument order, one-sample or two-sample.

    Parameters
    ----------
    rvs : array_like, str or callable
        The sample; or the name of a scipy distribution (or a callable taking ``size``) to
        draw N values from, as scipy does.
    cdf : str, scipy.stats distribution, bandcore.Distribution, callable or array_like
        F as for `ks_1samp`; or a second sample (an array-like of numbers), which makes it the
        exact two-sample test ``ks_2samp(rvs, cdf, alternative, method, axis=axis,
        nan_policy=nan_policy, keepdims=keepdims)`` (args, workers and strict do not apply to it).
    args : tuple, optional
        The parameters of F (and of rvs when it is drawn).
    N : int, optional
        The sample size when rvs is drawn.
    alternative, method, axis, workers, strict, nan_policy, keepdims
        As for `ks_1samp`.

    Returns
    -------
    KstestResult or Ks2sampResult
        A tuple (statistic, pvalue) with the further fields as attributes.
    """
    if isinstance(rvs, str):
        from scipy import stats

        rvs = getattr(stats, rvs).rvs(*args, size=N)
    elif callable(rvs):
        rvs = rvs(*args, size=N)
    if not isinstance(cdf, str) and not callable(cdf) and not isinstance(cdf, _core.Distribution):
        if hasattr(cdf, "__len__") and not hasattr(cdf, "dist"):
            from ._ks2samp import ks_2samp

            return ks_2samp(rvs, cdf, alternative, method, axis=axis, nan_policy=nan_policy, keepdims=keepdims)
    return ks_1samp(rvs, cdf, args, alternative, method, axis=axis, workers=workers, strict=strict,
                    nan_policy=nan_policy, keepdims=keepdims)


def ks_1samp_counts(counted, cdf, args=(), alternative="two-sided", *, counts=None, strict=False,
                    nan_policy="propagate"):
    """The exact one-sample KS test of data summarised as value counts, without expanding them:
    the same result as `ks_1samp` of the expanded sample, to the last bit where that sample
    fits in memory (up to 10^7 values, the library's max_ks_n); beyond, for a purely discrete F,
    up to 2 x 10^9 values, in the band's width of memory.

    Parameters
    ----------
    counted : pandas.Series, dict or array_like
        A Series as ``value_counts()`` returns it (the values its index, the counts its data),
        a dict {value: count}, or, with `counts`, the values.
    cdf, args, alternative
        As for `ks_1samp`.
    counts : array_like of int, optional
        How often each of the values `counted` occurs.
    strict : bool, optional
        As for `ks_1samp`.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        As for `ks_1samp`, for NaN among the values: 'propagate' gives NaN, 'omit' drops those
        values with their counts (with the library's notice), 'raise' refuses them.

    Returns
    -------
    KstestResult

    Examples
    --------
    >>> r = bandcore.ks_1samp_counts({0: 4, 1: 14, 2: 22, 3: 20, 4: 18, 5: 9}, "poisson", args=(3,))
    """
    policy = nan_policy_argument(nan_policy)
    name = None
    if counts is None:
        if hasattr(counted, "index") and hasattr(counted, "to_numpy"):  # a pandas Series
            values, counts, name = np.asarray(counted.index, dtype=float), counted.to_numpy(), counted.name
        elif isinstance(counted, dict):
            values, counts = np.asarray(list(counted.keys()), dtype=float), list(counted.values())
        else:
            raise TypeError("give the counts (counts=...), or a pandas Series or dict of counts")
    else:
        values = np.asarray(counted, dtype=float)
    values = np.ascontiguousarray(values.ravel())
    counts = np.asarray(counts).ravel()
    missing = np.isnan(values)
    if missing.any() and counts.size == values.size:
        # The policy on the values, each NaN standing for its count of missing values.
        lost = int(np.sum(counts[missing], dtype=np.int64))
        if lost == 0:  # a NaN counted 0 times is no value of the sample
            policy = "omit"
        elif policy == "raise":
            raise ValueError(_core.refused_missing_values_message(lost))
        if policy == "propagate":
            return KstestResult(np.nan, np.nan, **_missing_fields(name))
        if lost:
            warnings.warn(_core.missing_values_notice(lost), MissingValueWarning, stacklevel=2)
        values, counts = values[~missing], counts[~missing]
    counts = counts.tolist()
    hypothesis = resolve(cdf, args)
    _core.require_finite_rows(values.reshape(1, -1))
    hypothesis, scaled = on_sample(hypothesis, values.reshape(1, -1))
    r = _core.ks_test_counts(np.ascontiguousarray(scaled.ravel()), counts, hypothesis.distribution, alternative)
    columns = {"warnings": objects([tuple(r.warnings)]), "underflow": np.array([r.underflow])}
    present_findings(columns, strict, stacklevel=4)
    location = r.location
    if hypothesis.transform is not None:
        location = float(values[int(np.argmax(scaled.ravel() == location))])
    return KstestResult(r.statistic, r.pvalue, statistic_location=location, statistic_sign=r.sign,
                        warnings=columns["warnings"][0], underflow=r.underflow, diagnostics=r.diagnostics, name=name)


def _missing_fields(name):
    fields = dict(ONE_SAMPLE.missing)
    del fields["statistic"], fields["pvalue"]
    fields["name"] = name
    return fields

