"""The one-sample Kolmogorov-Smirnov test with scipy's interface and exact p-values for any F."""

import warnings

import numpy as np

from . import _core
from ._arguments import axis_argument
from ._distributions import for_sample, resolve, transformed
from ._nan_policy import each_sample, split_missing

from ._results import result_type

# scipy's methods: 'exact' and 'auto' (exact here, whatever n) and 'asymp', the asymptotic
# law (bandcore's ks_asymptotic_sf) for comparison.
METHODS = ("exact", "auto", "asymp")


class FitWarning(UserWarning):
    """The sample does not fit F as the exact test assumes: values off the atoms of a discrete
    F, outside its support, ties against a continuous F, or probabilities that were normalised."""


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
    The fit warnings, the library's sentences.
underflow : bool or ndarray
    The p-value is below the smallest normal double and reported as 0.
diagnostics : FitDiagnostics, or ndarray of them
    The counts behind the warnings.

Arrays (of the batch's shape) for a batch, scalars for one sample.""")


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


def method_argument(method):
    """method as scipy names it; all but 'asymp' are the exact law here."""
    if not isinstance(method, str) or method not in METHODS:
        raise ValueError(f"method must be 'exact', 'auto' (both the exact law) or 'asymp' (the asymptotic law), "
                         f"not {method!r}")
    return method


def ks_1samp(x, cdf, args=(), alternative="two-sided", method="exact", *, axis=0, workers=1, strict=False,
             nan_policy="omit"):
    """Exact one-sample Kolmogorov-Smirnov test of x against F, continuous, discrete or mixed.

    Parameters
    ----------
    x : array_like
        The sample. With more than one dimension, a batch: one test per slice along `axis`.
    cdf : str, scipy.stats distribution, bandcore.Distribution or callable
        F: a scipy.stats name ('norm', 'poisson', with `args`), a scipy distribution (frozen
        or not, continuous or discrete), a bandcore.Distribution or the library's text of one
        ('poisson:3', 'normal:0,1'), or a callable CDF: a frozen distribution's cdf is that
        distribution; any other callable is continuous unless it jumps at the sample's values,
        where it is the step function on the whole numbers it is (or refused).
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
    axis : int or None, optional
        The axis of a batch along which the samples lie (None flattens x).
    workers : int, optional
        Threads for a batch; 0 or negative (scipy's -1 among them): every CPU the process may use.
    strict : bool, optional
        Raise ValueError, instead of one bandcore.FitWarning per call, when the sample does not
        fit F as the test assumes (values off the atoms of a discrete F, outside its support,
        ties against a continuous F).
    nan_policy : {'omit', 'raise', 'propagate'}, optional
        The library's one policy on missing values: 'omit' (the default) drops NaN values with
        a bandcore.MissingValueWarning, 'raise' refuses them, 'propagate' gives NaN for a
        sample that holds one. An infinite value is a ValueError under every policy.

    Returns
    -------
    KstestResult
        A tuple (statistic, pvalue) with statistic_location, statistic_sign, warnings,
        underflow and diagnostics as attributes; arrays of the batch's shape for a batch.

    Examples
    --------
    >>> r = bandcore.ks_1samp([3, 4, 4, 5, 2, 6], "poisson", args=(4,))
    >>> statistic, pvalue = r
    """
    method_argument(method)
    axis_argument(axis, np.ndim(x))
    x, nan_rows = split_missing(x, axis, nan_policy)
    if nan_rows is not None:  # each sample on its own, its NaN dropped (or its result NaN)
        return each_sample(nan_rows, lambda row: ks_1samp(row, cdf, args, alternative, method, workers=workers,
                                                          strict=strict), KstestResult)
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
        scaled = transformed(hypothesis, rows)  # a 2 * norm.cdf is no distribution function
    hypothesis = for_sample(hypothesis, rows)  # a callable that jumps at the sample is no continuous F
    if hypothesis.transform is None:
        scaled = rows
    # A continuous F is nondecreasing, so sorting is kept by the transform and
    # sup (F_n - F), sup (F - F_n) are the same on both scales: every alternative carries over.
    # The whole batch in one call on the library's pool, its fields as arrays.
    fields = _core.ks_test_rows_fields(scaled, hypothesis.distribution, threads, alternative)
    row_warnings, row_diagnostics = _row_findings(hypothesis, rows, fields, threads)
    _report(row_warnings, strict)
    count = rows.shape[0]
    statistic, pvalue, location = fields["statistic"], fields["pvalue"], fields["location"]
    sign, underflow = fields["sign"].astype(int), fields["underflow"]
    if hypothesis.transform is not None:
        # The location on the probability scale is the transform of a sample value: find it.
        column = np.argmax(scaled == location[:, None], axis=1)
        location = rows[np.arange(rows.shape[0]), column]
    if method == "asymp":
        pvalue = _core.ks_asymptotic_sf(n, statistic, alternative)
        underflow = pvalue < np.finfo(float).tiny
    if not batch_shape:
        return KstestResult(float(statistic[0]), float(pvalue[0]), statistic_location=float(location[0]),
                            statistic_sign=int(sign[0]), warnings=row_warnings[0], underflow=bool(underflow[0]),
                            diagnostics=row_diagnostics[0])

    def objects(values):
        out = np.empty(count, dtype=object)
        out[:] = values
        return out.reshape(batch_shape)

    return KstestResult(statistic.reshape(batch_shape), pvalue.reshape(batch_shape),
                        statistic_location=location.reshape(batch_shape), statistic_sign=sign.reshape(batch_shape),
                        warnings=objects(row_warnings), underflow=underflow.reshape(batch_shape),
                        diagnostics=objects(row_diagnostics))


def kstest(rvs, cdf, args=(), N=20, alternative="two-sided", method="exact", *, axis=0, workers=1, strict=False,
           nan_policy="omit"):
    """The KS test in scipy.stats.kstest's argument order, one-sample or two-sample.

    Parameters
    ----------
    rvs : array_like, str or callable
        The sample; or the name of a scipy distribution (or a callable taking ``size``) to
        draw N values from, as scipy does.
    cdf : str, scipy.stats distribution, bandcore.Distribution, callable or array_like
        F as for `ks_1samp`; or a second sample (an array-like of numbers), which makes it the
        exact two-sample test ``ks_2samp(rvs, cdf, alternative, method, axis=axis,
        nan_policy=nan_policy)`` (args,
        workers and strict do not apply to it).
    args : tuple, optional
        The parameters of F (and of rvs when it is drawn).
    N : int, optional
        The sample size when rvs is drawn.
    alternative, method, axis, workers, strict, nan_policy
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

            return ks_2samp(rvs, cdf, alternative, method, axis=axis, nan_policy=nan_policy)
    return ks_1samp(rvs, cdf, args, alternative, method, axis=axis, workers=workers, strict=strict,
                    nan_policy=nan_policy)


def ks_1samp_counts(counted, cdf, args=(), alternative="two-sided", *, counts=None, strict=False):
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

    Returns
    -------
    KstestResult

    Examples
    --------
    >>> r = bandcore.ks_1samp_counts({0: 4, 1: 14, 2: 22, 3: 20, 4: 18, 5: 9}, "poisson", args=(3,))
    """
    if counts is None:
        if hasattr(counted, "index") and hasattr(counted, "to_numpy"):  # a pandas Series
            values, counts = np.asarray(counted.index, dtype=float), counted.to_numpy()
        elif isinstance(counted, dict):
            values, counts = np.asarray(list(counted.keys()), dtype=float), list(counted.values())
        else:
            raise TypeError("give the counts (counts=...), or a pandas Series or dict of counts")
    else:
        values = np.asarray(counted, dtype=float)
    values = np.ascontiguousarray(values.ravel())
    counts = counts.tolist() if isinstance(counts, np.ndarray) else counts
    hypothesis = resolve(cdf, args)
    _core.require_finite_rows(values.reshape(1, -1))
    scaled = values
    if hypothesis.transform is not None:
        scaled = np.ascontiguousarray(np.asarray(hypothesis.transform(values), dtype=float).ravel())
    hypothesis = for_sample(hypothesis, values.reshape(1, -1))
    if hypothesis.transform is None:
        scaled = values
    r = _core.ks_test_counts(scaled, counts, hypothesis.distribution, alternative)
    warnings_found = tuple(r.warnings)
    _report([warnings_found], strict)
    location = r.location
    if hypothesis.transform is not None:
        location = float(values[int(np.argmax(scaled == location))])
    return KstestResult(r.statistic, r.pvalue, statistic_location=location, statistic_sign=r.sign,
                        warnings=warnings_found, underflow=r.underflow, diagnostics=r.diagnostics)
