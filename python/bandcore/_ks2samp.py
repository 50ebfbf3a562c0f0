"""The exact two-sample Kolmogorov-Smirnov test with scipy's interface, ties included, over the
library's bandcore::ks_2samp, ks_2samp_counts and Ks2SampDistribution.

For samples x (size m) and y (size n) with empirical CDFs F_m and G_n the statistic is
D = sup |F_m - G_n| ('two-sided'), D+ = sup (F_m - G_n) ('greater') or D- = sup (G_n - F_m)
('less'), scipy's meaning. Under the null hypothesis the labelling of the pooled sample is
uniform given the pooled values, so the p-value P(D >= observed) is exact whether or not the
data hold ties: the law depends on m, n and the sizes of the pooled sample's blocks of equal
values."""

import numpy as np

from . import _core
from ._axis_nan_policy import Test, objects, present_findings, run
from ._ks import KstestResult, method_argument
from ._results import result_type


Ks2sampResult = result_type("Ks2sampResult", ("statistic", "pvalue"),
                            ("statistic_location", "statistic_sign", "ties", "underflow", "warnings"), """\
The result of a two-sample KS test, as scipy's KstestResult: a tuple (statistic, pvalue)
with further fields as attributes, all of them in ``_asdict()``.

Attributes
----------
statistic : float or ndarray
    D, D+ or D- by the alternative.
pvalue : float or ndarray
    P(D >= statistic) under the null hypothesis given the pooled sample's ties, exact (or by
    the asymptotic law for method='asymp').
statistic_location : float or ndarray
    The pooled value at which the statistic is attained.
statistic_sign : int or ndarray
    +1 where the empirical CDF of data1 lies above that of data2 there, -1 where below.
ties : bool or ndarray
    The pooled sample holds equal values (the exact p-value is exact given them).
underflow : bool or ndarray
    The p-value is below the smallest normal double and reported as 0.
warnings : tuple of str, or ndarray of them
    The library's sentences, as every test's result has them: none for the exact test; for
    method='asymp' with ties, that its p-value is conservative (also one bandcore.FitWarning).

name : object
    (name1, name2) of pandas Series tested, else None.

Arrays for a batch, scalars for one pair of samples.""", base=KstestResult, optional=("name",))


def _present(result, method="exact"):
    """The Ks2sampResult of one library result, its findings presented."""
    columns = _columns([result], method, result.m, result.n)
    present_findings(columns, False, stacklevel=5)
    return Ks2sampResult(*(columns[f][0].item() for f in ("statistic", "pvalue")),
                         **{f: (columns[f][0].item() if columns[f].dtype != object else columns[f][0])
                            for f in Ks2sampResult._extra_fields})


def _columns(results, method, m, n):
    """The result's columns of a list of the library's results."""
    count = len(results)

    def field(name, kind):
        return np.fromiter((getattr(r, name) for r in results), kind, count)

    pvalue, underflow, statistic = field("pvalue", float), field("underflow", bool), field("statistic", float)
    if method == "asymp" and count:
        pvalue = np.asarray(_asymptotic_pvalue(m, n, statistic, results[0].alternative), dtype=float).reshape(count)
        underflow = pvalue < np.finfo(float).tiny
    return {"statistic": statistic, "pvalue": pvalue, "statistic_location": field("location", float),
            "statistic_sign": field("sign", int), "ties": field("ties", bool), "underflow": underflow,
            "warnings": objects([tuple(r.warnings) for r in results]), "name": objects([None] * count)}


def _asymptotic_pvalue(m, n, statistic, alternative):
    """The asymptotic law at the effective size m n / (m + n), as R's exact = FALSE."""
    return _core.ks_asymptotic_sf(m * n / (m + n), statistic, alternative)


def ks_2samp(data1, data2, alternative="two-sided", method="exact", *, axis=0, nan_policy="propagate", keepdims=False):
    """Exact two-sample Kolmogorov-Smirnov test of data1 against data2, with or without ties.

    Parameters
    ----------
    data1, data2 : array_like
        The two samples (sizes m and n). With more than one dimension, a batch: one test per
        pair of slices along `axis`, the other dimensions broadcast against each other; the
        sizes along `axis` may differ.
    alternative : {'two-sided', 'less', 'greater'}, optional
        scipy's meaning: 'two-sided' uses D = sup |F_m - G_n|, 'greater' D+ = sup (F_m - G_n)
        and 'less' D- = sup (G_n - F_m), F_m and G_n the empirical CDFs of data1 and data2.
        Any case and any start of a name ('t', 'g', 'l') is accepted.
    method : {'exact', 'auto', 'asymp'}, optional
        'exact' and 'auto' (the same here, at every size): P(D >= observed) under the null
        hypothesis given the pooled sample's ties, exactly. 'asymp': the asymptotic law at
        the effective size m n / (m + n), for comparison (Kolmogorov's for two-sided,
        exp(-2 mn/(m+n) d^2) for one side, as R's exact = FALSE; scipy's asymp uses kstwo at
        the rounded effective size and Hodges' correction for one side).
    axis : int, tuple of ints or None, optional
        The axis (axes) of the samples in a batch (None flattens both).
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        As for ks_1samp, for each sample of each pair: 'propagate' (the default, scipy's)
        gives NaN for a pair where a sample holds NaN, 'omit' drops them with the library's
        notice (a MissingValueWarning), 'raise' refuses them. Masked entries of a masked array
        are left out; a pair with an empty sample gives NaN with one SmallSampleWarning.
    keepdims : bool, optional
        Keep the tested axes in the result, as size one.

    Returns
    -------
    Ks2sampResult
        A tuple (statistic, pvalue) with statistic_location, statistic_sign, ties and
        underflow as attributes; arrays of the batch's shape for a batch.
    """
    method_argument(method)

    def rows_test(x, y):
        results = _core.ks_2samp_rows(x, y, alternative, method == "asymp")
        return _columns(results, method, x.shape[1], y.shape[1])

    def lazy(x, y, axis, keepdims=False):
        return ks_2samp(x, y, alternative, method, axis=axis, nan_policy=nan_policy, keepdims=keepdims)

    return run(TWO_SAMPLE, (data1, data2), rows_test, axis=axis, nan_policy=nan_policy, keepdims=keepdims, lazy=lazy)


TWO_SAMPLE = Test(Ks2sampResult, {"statistic": np.nan, "pvalue": np.nan, "statistic_location": np.nan,
                                  "statistic_sign": 0, "ties": False, "underflow": False, "warnings": (), "name": None},
                  labels=("data1", "data2"))


def ks_2samp_counts(values, counts1, counts2, alternative="two-sided"):
    """The exact two-sample test of counted data: `values` distinct and ascending, counts1[k]
    and counts2[k] the number of times values[k] occurs in the first and the second sample
    (whole numbers >= 0). The same test as ks_2samp on the expanded samples, without
    expanding them.

    Parameters
    ----------
    values : array_like
        The distinct pooled values, ascending.
    counts1, counts2 : array_like of int
        How often each value occurs in the first and in the second sample.
    alternative : {'two-sided', 'less', 'greater'}, optional
        As for `ks_2samp`.

    Returns
    -------
    Ks2sampResult
    """
    return _present(_core.ks_2samp_counts(np.asarray(values, dtype=float), counts1, counts2, alternative))


class Ks2SampDistribution:
    """The law of the two-sample statistic for sizes m, n and the pooled sample's blocks of
    ties (their sizes in ascending order of the values, summing to m + n; None or empty for
    untied data). sf(d) = P(D >= d) (the p-value of an observed d), cdf(d) = P(D < d), logsf,
    and isf(q): the exact critical value, the smallest value v that D takes with sf(v) <= q
    (+inf when none is that rare). Scalars or arrays (elementwise)."""

    def __init__(self, m, n, tie_blocks=None, alternative="two-sided"):
        self.law = _core.Ks2SampDistribution(m, n, tie_blocks, alternative)
        self.m = self.law.m
        self.n = self.law.n
        self.alternative = self.law.alternative

    @staticmethod
    def _apply(method, x):
        values = np.vectorize(method, otypes=[float])(np.asarray(x, dtype=float))
        return float(values) if np.ndim(x) == 0 else values

    def sf(self, d):
        """P(D >= d), with full relative precision."""
        return self._apply(self.law.sf, d)

    def cdf(self, d):
        """P(D < d)."""
        return self._apply(self.law.cdf, d)

    def logsf(self, d):
        """log P(D >= d) (-inf where P underflows)."""
        return self._apply(self.law.log_sf, d)

    def isf(self, q):
        """The exact critical value: the smallest value v that D takes with P(D >= v) <= q."""
        return self._apply(self.law.isf, q)

    def __repr__(self):
        return f"Ks2SampDistribution(m={self.m}, n={self.n}, alternative={self.alternative!r})"


def ks_2samp_dist(m, n, tie_blocks=None, alternative="two-sided"):
    """The law of the two-sample KS statistic for sizes m and n, given the pooled sample's ties.

    Parameters
    ----------
    m, n : int
        The sizes of the two samples.
    tie_blocks : array_like of int, optional
        The sizes of the pooled sample's blocks of equal values, in ascending order of the
        values, summing to m + n (None: no ties).
    alternative : {'two-sided', 'less', 'greater'}, optional

    Returns
    -------
    Ks2SampDistribution
        With .sf, .cdf, .logsf and .isf, elementwise over arrays.
    """
    return Ks2SampDistribution(m, n, tie_blocks, alternative)
