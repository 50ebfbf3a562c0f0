"""The sup-type tests beyond KS (higher criticism, Berk-Jones, reversed Berk-Jones, Renyi,
equal local levels) with
exact p-values for any F, in the manner of ks_1samp."""

import numpy as np

from . import _core
from ._arguments import numbers_argument
from ._axis_nan_policy import Test, objects, run
from ._distributions import UNIFORM, on_sample, resolve
from ._ks import _row_findings, ks_1samp, workers_argument
from ._ks_tools import _distribution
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
    As for ks_1samp's KstestResult.""", optional=("name",))


def sup_test(x, cdf, args=(), statistic="bj", alternative="two-sided", range=None, *, axis=0, workers=1,
             strict=False, nan_policy="propagate", keepdims=False):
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
    test per slice along `axis` (an int, a tuple of axes taken together, or None for all of
    x), run on `workers` threads (0 or negative: every CPU) by the library's batch, in which
    samples with equal statistics share one band; the result's fields are then arrays of the
    batch's shape (keepdims keeps the tested axes, as size one). x may be a masked array
    (masked entries left out), a pandas Series (its name the result's) or a dask array (a lazy
    result). nan_policy as for ks_1samp: 'propagate' (the default, scipy's) gives NaN for a
    sample that holds NaN, 'omit' drops them with a MissingValueWarning, 'raise' refuses them;
    a sample left empty gives NaN with one SmallSampleWarning. statistic='ks', the family's
    first member, is the KS test: ks_1samp's KstestResult (its range is all of F, so range
    must be None)."""
    if isinstance(statistic, str) and statistic == "ks":  # as bandprob's --statistic ks
        if range is not None:
            names = ", ".join(repr(name) for name in STATISTICS[:-1]) + " or " + repr(STATISTICS[-1])
            raise ValueError(f"range goes with statistic {names}, not 'ks'")
        return ks_1samp(x, cdf, args, alternative, axis=axis, workers=workers, strict=strict, nan_policy=nan_policy,
                        keepdims=keepdims)
    range = _core.sup_range(range)
    threads = workers_argument(workers)
    hypothesis = resolve(cdf, args)
    name = _core.sup_statistic_name(statistic, alternative)

    def rows_test(rows):
        return _sup_rows(rows, hypothesis, statistic, alternative, range, threads)

    def lazy(block, axis, keepdims=False):
        return sup_test(block, cdf, args, statistic, alternative, range, axis=axis, workers=workers, strict=strict,
                        nan_policy=nan_policy, keepdims=keepdims)

    test = Test(SupTestResult, {**_MISSING, "statistic_name": name, "alternative": alternative, "range": range})
    return run(test, (x,), rows_test, axis=axis, nan_policy=nan_policy, keepdims=keepdims, strict=strict, lazy=lazy)


_MISSING = {"statistic": np.nan, "pvalue": np.nan, "statistic_location": np.nan, "statistic_level": np.nan,
            "statistic_sign": 0, "underflow": False, "warnings": (), "diagnostics": None, "name": None}


def _sup_rows(rows, hypothesis, statistic, alternative, range, threads):
    """The columns of the tests of the (count, n) rows, on the library's batch."""
    _core.require_finite_rows(rows)
    hypothesis, scaled = on_sample(hypothesis, rows)
    # The statistics depend on the sample through F's values only: the probability scale of a
    # continuous F gives the same test.
    found = _core.sup_test_rows(np.ascontiguousarray(scaled), hypothesis.distribution, statistic, alternative,
                                range, threads)
    row_warnings, diagnostics = _row_findings(hypothesis, rows, {"warnings": [r.warnings for r in found],
                                                                 "diagnostics": [r.diagnostics for r in found]},
                                              threads)
    location = np.array([r.location for r in found], dtype=float)
    if hypothesis.transform is not None:
        column = np.argmax(scaled == location[:, None], axis=1)
        location = rows[np.arange(rows.shape[0]), column]

    def numbers(field, dtype=float):
        return np.array([getattr(r, field) for r in found], dtype=dtype)

    return {"statistic": numbers("statistic"), "pvalue": numbers("pvalue"), "statistic_location": location,
            "statistic_level": numbers("level"), "statistic_sign": numbers("sign", int),
            "statistic_name": [r.statistic_name for r in found[:1]], "alternative": [r.alternative for r in found[:1]],
            "range": objects([r.range for r in found]), "underflow": numbers("underflow", bool),
            "warnings": objects([tuple(w) for w in row_warnings]), "diagnostics": objects(diagnostics),
            "name": objects([None] * len(found))}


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
