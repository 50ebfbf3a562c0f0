"""The sup-type tests beyond KS (higher criticism, Berk-Jones, reversed Berk-Jones, Renyi) with
exact p-values for any F, in the manner of ks_1samp."""

import numpy as np

from . import _core
from ._distributions import UNIFORM, resolve
from ._ks import _report, _row_findings
from ._ks_tools import _distribution

STATISTICS = ("hc", "bj", "rbj", "renyi", "renyi-upper")


class SupTestResult:
    """Like scipy's test results: unpacks to (statistic, pvalue). statistic_location is the
    sample value at (upper side) or just left of (lower side) whose step the statistic is
    attained, statistic_level the value of F there, statistic_sign +1 where the empirical CDF
    lies above F, -1 where below; range the (a, b) over which the sup ran; warnings,
    diagnostics and underflow as for ks_1samp's KstestResult."""

    __slots__ = ("statistic", "pvalue", "statistic_location", "statistic_level", "statistic_sign", "statistic_name",
                 "alternative", "range", "warnings", "underflow", "diagnostics")

    def __init__(self, result, location, warnings, diagnostics):
        self.statistic = result.statistic
        self.pvalue = result.pvalue
        self.statistic_location = location
        self.statistic_level = result.level
        self.statistic_sign = result.sign
        self.statistic_name = result.statistic_name
        self.alternative = result.alternative
        self.range = result.range
        self.warnings = warnings
        self.underflow = result.underflow
        self.diagnostics = diagnostics

    def __iter__(self):
        return iter((self.statistic, self.pvalue))

    def __len__(self):
        return 2

    def __getitem__(self, index):
        return (self.statistic, self.pvalue)[index]

    def __repr__(self):
        return (f"SupTestResult(statistic={self.statistic!r}, pvalue={self.pvalue!r}, "
                f"statistic_name={self.statistic_name!r}, alternative={self.alternative!r}, range={self.range!r})")


def _range(range):
    return None if range is None else (float(range[0]), float(range[1]))


def sup_test(x, cdf, args=(), statistic="bj", alternative="two-sided", range=None, *, strict=False):
    """Exact test of the one-dimensional sample x against F by a sup statistic, for continuous,
    discrete and mixed F (cdf and args as for ks_1samp). statistic: 'hc' (higher criticism,
    sqrt(n) (F_n - F) / sqrt(F (1 - F))), 'bj' (Berk-Jones, K(F_n, F)), 'rbj' (reversed
    Berk-Jones, K(F, F_n)), 'renyi' ((F_n - F) / F) or 'renyi-upper' ((F_n - F) / (1 - F)), with
    K(x, y) = x log(x/y) + (1-x) log((1-x)/(1-y)); the sup runs over the points where
    a <= F <= b, range = (a, b) (None: the library's default for n, e.g. (1/n, 1/2) for 'hc'
    one-sided). alternative: 'greater' takes the side where F_n lies above F (HC+, M+), 'less'
    below, 'two-sided' either. The p-value is P(T >= observed) under F exactly, a crossing
    probability with full relative precision."""
    hypothesis = resolve(cdf, args)
    x = np.asarray(x, dtype=float)
    if x.ndim > 1:
        raise ValueError("sup_test takes one sample: x must be one-dimensional")
    row = np.ascontiguousarray(x.ravel()).reshape(1, -1)
    if row.shape[1] == 0:
        raise ValueError("the sample is empty")
    _core.require_finite_rows(row)
    scaled = row
    if hypothesis.transform is not None:
        scaled = np.ascontiguousarray(np.asarray(hypothesis.transform(row), dtype=float).reshape(row.shape))
        _core.require_distribution_rows(row, scaled)
    # The statistics depend on the sample through F's values only: the probability scale of a
    # continuous F gives the same test.
    result = _core.sup_test(scaled[0], hypothesis.distribution, statistic, alternative, _range(range))
    warnings, diagnostics = _row_findings(hypothesis, row, [result])
    _report(warnings, strict)
    location = result.location
    if hypothesis.transform is not None:
        location = float(row[0][np.argmax(scaled[0] == location)])
    return SupTestResult(result, location, warnings[0], diagnostics[0])


def sup_critical_value(n, alpha, cdf=None, args=(), statistic="bj", alternative="two-sided", range=None,
                       rule="attained"):
    """The exact critical value of the sup test of n samples against F (continuous when None):
    the smallest t with P(T >= t) <= alpha, as a KsCriticalValue. Even for a continuous F the
    statistic has atoms at the range's ends, so P(T >= value) may lie below alpha."""
    F = UNIFORM if cdf is None else resolve(cdf, args).distribution
    return _core.sup_critical_value(n, alpha, F, statistic, alternative, _range(range), rule)


def sup_sf(n, t, cdf=None, args=(), statistic="bj", alternative="two-sided", range=None):
    """P(T >= t) for n samples from F (continuous when None), full relative precision."""
    F = UNIFORM if cdf is None else resolve(cdf, args).distribution
    return _core.sup_sf_cdf(n, t, F, statistic, alternative, _range(range))[0]


def sup_power(n, t, cdf, true_cdf, args=(), true_args=(), statistic="bj", alternative="two-sided", range=None):
    """The exact power P(T(F) >= t) of the sup test against F when the n samples come from G
    (F and G as for ks_power); for G = F it is sup_sf."""
    return _core.sup_power(n, t, _distribution(cdf, args), _distribution(true_cdf, true_args), statistic, alternative,
                           _range(range))
