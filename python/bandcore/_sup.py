"""The sup-type tests beyond KS (higher criticism, Berk-Jones, reversed Berk-Jones, Renyi,
equal local levels) with
exact p-values for any F, in the manner of ks_1samp."""

import warnings as _warnings

import numpy as np

from . import _core
from ._arguments import axis_argument, numbers_argument
from ._distributions import UNIFORM, for_sample, resolve, transformed
from ._ks import _report, _row_findings, ks_1samp, workers_argument
from ._ks_tools import _distribution
from ._nan_policy import NAN_POLICIES, MissingValueWarning, split_missing
from ._results import result_type



def statistics():
    """Every one-sample statistic the library tests exactly, from its registry (ks first).

    Returns
    -------
    list of Statistic
        Objects with name (as ``statistic=`` takes it), title, local_value (the upper side's),
        description, sides, default_range, has_law, has_power, has_batch and sup (a sup
        statistic beyond KS).
    """
    return _core.statistics()


# The sup statistics' names, as sup_test's statistic= takes them.
STATISTICS = tuple(entry.name for entry in _core.statistics() if entry.sup)


SupTestResult = result_type("SupTestResult", ("statistic", "pvalue"),
                            ("statistic_location", "statistic_level", "statistic_sign", "statistic_name",
                             "alternative", "range", "warnings", "underflow", "diagnostics"), """\
The result of a sup test, as scipy's results: a tuple (statistic, pvalue) with further fields
as attributes, all of them in ``_asdict()``.

Attributes
----------
statistic, pvalue : float
    The statistic and P(T >= statistic) under F, exact.
statistic_location : float
    The sample value at (upper side) or just left of (lower side) whose step the statistic is
    attained.
statistic_level : float
    The value of F there.
statistic_sign : int
    +1 where the empirical CDF lies above F, -1 where below.
statistic_name, alternative, range
    The statistic, the side and the (a, b) over which the sup ran.
warnings, underflow, diagnostics
    As for ks_1samp's KstestResult.""")


def sup_test(x, cdf, args=(), statistic="bj", alternative="two-sided", range=None, *, axis=0, workers=1,
             strict=False, nan_policy="omit"):
    """Exact test of the sample x against F by a sup statistic, for continuous, discrete and
    mixed F (cdf and args as for ks_1samp). statistic: 'hc' (higher criticism,
    sqrt(n) (F_n - F) / sqrt(F (1 - F))), 'bj' (Berk-Jones, K(F_n, F)), 'rbj' (reversed
    Berk-Jones, K(F, F_n)), 'renyi' ((F_n - F) / F), 'renyi-upper' ((F_n - F) / (1 - F)) or
    'ell' (equal local levels: -log P(B >= n F_n) above F, -log P(B <= n F_n) below,
    B ~ Binomial(n, F), each tail doubled two-sided), with K(x, y) = x log(x/y) + (1-x) log((1-x)/(1-y)); the sup runs over the points where
    a <= F <= b, range = (a, b) (None: the library's default for n, e.g. (1/n, 1/2) for 'hc'
    one-sided). alternative: 'greater' takes the side where F_n lies above F (HC+, M+), 'less'
    below, 'two-sided' either. The p-value is P(T >= observed) under F exactly, a crossing
    probability with full relative precision. With more than one dimension x is a batch, one
    test per slice along `axis` (None flattens x), run on `workers` threads (0 or negative:
    every CPU) by the library's batch, in which samples with equal statistics share one band;
    the result's fields are then arrays of the batch's shape. nan_policy: the library's one
    policy on missing values, as for ks_1samp ('omit', the default, drops them with a
    MissingValueWarning; 'raise'; 'propagate' gives NaN). statistic='ks', the family's first
    member, is the KS test: ks_1samp's KstestResult (its range is all of F, so range must be
    None)."""
    if isinstance(statistic, str) and statistic == "ks":  # as bandprob's --statistic ks
        if range is not None:
            names = ", ".join(repr(name) for name in STATISTICS[:-1]) + " or " + repr(STATISTICS[-1])
            raise ValueError(f"range goes with statistic {names}, not 'ks'")
        return ks_1samp(x, cdf, args, alternative, axis=axis, workers=workers, strict=strict, nan_policy=nan_policy)
    x = np.asarray(x, dtype=float)
    axis_argument(axis, x.ndim)
    range = _core.sup_range(range)
    if axis is None or x.ndim <= 1:
        return _sup_test_one(x.ravel(), cdf, args, statistic, alternative, range, strict, nan_policy)
    threads = workers_argument(workers)
    x, nan_rows = split_missing(x, axis, nan_policy)
    if nan_rows is not None:  # each sample on its own, its NaN dropped (or its result NaN)
        with _warnings.catch_warnings():
            _warnings.simplefilter("ignore", MissingValueWarning)  # split_missing has said it once
            results = [_nan_result(statistic, alternative, range) if row is None else
                       _sup_test_one(row, cdf, args, statistic, alternative, range, strict, nan_policy)
                       for row in nan_rows.ravel()]
        return _stacked(results, nan_rows.shape)
    hypothesis = resolve(cdf, args)
    moved = np.moveaxis(x, axis, -1)
    n = moved.shape[-1]
    if n == 0:
        raise ValueError("the sample is empty")
    batch_shape = moved.shape[:-1]
    rows = np.ascontiguousarray(moved.reshape(-1, n))
    _core.require_finite_rows(rows)
    scaled = rows
    if hypothesis.transform is not None:
        scaled = transformed(hypothesis, rows)
    hypothesis = for_sample(hypothesis, rows)
    if hypothesis.transform is None:
        scaled = rows
    found = _core.sup_test_rows(scaled, hypothesis.distribution, statistic, alternative, range, threads)
    row_warnings, diagnostics = _row_findings(hypothesis, rows, {"warnings": [r.warnings for r in found],
                                                                 "diagnostics": [r.diagnostics for r in found]},
                                              threads)
    _report(row_warnings, strict)
    results = []
    for i, r in enumerate(found):
        location = r.location
        if hypothesis.transform is not None:
            location = float(rows[i][np.argmax(scaled[i] == location)])
        results.append(_result(r, location, row_warnings[i], diagnostics[i]))
    return _stacked(results, batch_shape)


def _result(found, location, warnings, diagnostics):
    return SupTestResult(found.statistic, found.pvalue, statistic_location=location, statistic_level=found.level,
                         statistic_sign=found.sign, statistic_name=found.statistic_name,
                         alternative=found.alternative, range=found.range, warnings=warnings,
                         underflow=found.underflow, diagnostics=diagnostics)


def _nan_result(statistic, alternative, range):
    return SupTestResult(np.nan, np.nan, statistic_location=np.nan, statistic_level=np.nan, statistic_sign=0,
                         statistic_name=_core.sup_statistic_name(statistic, alternative), alternative=alternative,
                         range=range, warnings=(),
                         underflow=False, diagnostics=None)


def _stacked(results, shape):
    """One result of arrays of the batch's shape (object arrays for range, warnings and
    diagnostics; the names are the call's own, one string)."""
    def array(name, dtype):
        out = np.empty(len(results), dtype=dtype)
        for i, r in enumerate(results):
            out[i] = getattr(r, name)
        return out.reshape(shape)

    first = results[0] if results else _nan_result("bj", "two-sided", None)
    return SupTestResult(array("statistic", float), array("pvalue", float),
                         statistic_location=array("statistic_location", float),
                         statistic_level=array("statistic_level", float),
                         statistic_sign=array("statistic_sign", int), statistic_name=first.statistic_name,
                         alternative=first.alternative, range=array("range", object),
                         warnings=array("warnings", object), underflow=array("underflow", bool),
                         diagnostics=array("diagnostics", object))


def _sup_test_one(x, cdf, args, statistic, alternative, range, strict, nan_policy):
    """The test of one 1-D sample."""
    hypothesis = resolve(cdf, args)
    if not isinstance(nan_policy, str) or nan_policy not in NAN_POLICIES:
        raise ValueError(f"nan_policy must be 'omit', 'raise' or 'propagate', not {nan_policy!r}")
    kept, _, propagate, notice = _core.apply_nan_policy(np.ascontiguousarray(x), nan_policy)
    if propagate:
        return _nan_result(statistic, alternative, range)
    if notice:
        _warnings.warn(notice, MissingValueWarning, stacklevel=3)
    row = np.ascontiguousarray(kept).reshape(1, -1)
    if row.shape[1] == 0:
        raise ValueError("the sample is empty")
    scaled = row
    if hypothesis.transform is not None:
        scaled = transformed(hypothesis, row)
    hypothesis = for_sample(hypothesis, row)  # a callable that jumps at the sample is no continuous F
    if hypothesis.transform is None:
        scaled = row
    # The statistics depend on the sample through F's values only: the probability scale of a
    # continuous F gives the same test.
    result = _core.sup_test(scaled[0], hypothesis.distribution, statistic, alternative, range)
    found, diagnostics = _row_findings(hypothesis, row, {"warnings": [result.warnings],
                                                         "diagnostics": [result.diagnostics]}, 1)
    _report(found, strict)
    location = result.location
    if hypothesis.transform is not None:
        location = float(row[0][np.argmax(scaled[0] == location)])
    return _result(result, location, found[0], diagnostics[0])


def sup_critical_value(n, alpha, cdf=None, args=(), statistic="bj", alternative="two-sided", range=None,
                       rule="attained"):
    """The exact critical value of the sup test of n samples against F (continuous when None):
    the smallest t with P(T >= t) <= alpha, as a KsCriticalValue. Even for a continuous F the
    statistic has atoms at the range's ends, so P(T >= value) may lie below alpha."""
    F = UNIFORM if cdf is None else resolve(cdf, args).distribution
    return _core.sup_critical_value(n, alpha, F, statistic, alternative, range, rule)


def sup_sf(n, t, cdf=None, args=(), statistic="bj", alternative="two-sided", range=None, *, workers=1):
    """P(T >= t) for n samples from F (continuous when None), full relative precision; t a
    number or an array (elementwise, equal values computed once, on `workers` threads)."""
    F = UNIFORM if cdf is None else resolve(cdf, args).distribution
    values = _core.sup_sf(n, numbers_argument(t, "t"), F, statistic, alternative, range, workers_argument(workers))
    return float(values) if np.ndim(t) == 0 else values


def sup_power(n, t, cdf, true_cdf, args=(), true_args=(), statistic="bj", alternative="two-sided", range=None):
    """The exact power P(T(F) >= t) of the sup test against F when the n samples come from G
    (F and G as for ks_power); for G = F it is sup_sf."""
    return _core.sup_power(n, t, _distribution(cdf, args), _distribution(true_cdf, true_args), statistic, alternative,
                           range)
