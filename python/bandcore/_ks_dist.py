"""The distribution of D_n = sup |F_n - F| for n samples from any F, like scipy.stats.kstwo, over
the library's bandcore::KsDistribution.

Conventions (those of the p-value): sf(d) = P(D_n >= d) and cdf(d) = P(D_n < d). For a
continuous F, P(D_n = d) = 0 and both agree with kstwo's. For a discrete or mixed F, D_n is
itself discrete (it takes finitely many values), cdf is left-continuous and sf(d) is the
exact p-value of an observed statistic d. NaN gives NaN, and so does a probability outside
[0, 1] given to ppf or isf (scipy's convention).

The quantiles (ppf, isf) take rule='attained' or 'infimum', which differ where the law of D_n
has atoms (a purely discrete F):
  attained  the smallest value v that D_n takes with sf(v) <= q (isf) or cdf(v) >= p (ppf):
            rejecting when D_n >= isf(q) is the test of exact level sf(v) <= q, and isf(alpha)
            is ks_critical_value(n, alpha, F).value;
  infimum   the infimum of the d with sf(d) <= q (or cdf(d) >= p): the value of D_n just below
            the attained one (R's quantile convention, inf{d : P(D_n <= d) >= p}). Rejecting
            when D_n > infimum is the same test as rejecting when D_n >= attained.
For a continuous F both are the d with sf(d) = q; for a mixed F, and a discrete one whose
statistic takes more than 4 * 10^6 values, both are the infimum, within about 1e-10."""

import numpy as np

from . import _core
from ._distributions import UNIFORM, resolve
from ._ks import workers_argument


class KsDistribution:
    """D_n for n samples from F (continuous when dist is None). Methods take and give numpy
    arrays (or scalars) and run the library on `workers` threads (0 or negative: every CPU
    the process may use)."""

    def __init__(self, n, dist=None, args=(), workers=1, alternative="two-sided"):
        self.workers = workers_argument(workers)
        self.distribution = UNIFORM if dist is None else resolve(dist, args).distribution
        self.law = _core.KsDistribution(n, self.distribution, alternative)
        self.n = self.law.n
        self.alternative = self.law.alternative
        self.continuous = self.distribution.is_continuous

    def _apply(self, method, x, *more):
        values = method(np.asarray(x, dtype=float), self.workers, *more)
        return float(values) if np.ndim(x) == 0 else values

    def sf(self, d):
        """P(D_n >= d), with full relative precision down to the smallest doubles."""
        return self._apply(self.law.sf, d)

    def cdf(self, d):
        """P(D_n < d)."""
        return self._apply(self.law.cdf, d)

    def logsf(self, d):
        """log P(D_n >= d). For a continuous F it keeps its digits beyond the underflow of sf
        (the Smirnov-Birnbaum-Tingey sum in log space); for a discrete or mixed F it is -inf
        where sf underflows."""
        return self._apply(self.law.log_sf, d)

    def logcdf(self, d):
        """log P(D_n < d)."""
        return self._apply(self.law.log_cdf, d)

    def ppf(self, q, rule="attained"):
        """The q-quantile of D_n: the smallest d with cdf(d) >= q, by `rule` where D_n has atoms
        (see the module's text: 'attained' or 'infimum')."""
        return self._apply(self.law.quantile, q, rule)

    def isf(self, q, rule="attained"):
        """The smallest d with sf(d) <= q, by `rule` where D_n has atoms ('attained': the exact
        critical value of the test at level q, as ks_critical_value; or 'infimum')."""
        return self._apply(self.law.isf, q, rule)

    def __repr__(self):
        return f"KsDistribution(n={self.n}, dist={self.distribution.name!r}, alternative={self.alternative!r})"


def ks_dist(n, dist=None, args=(), workers=1, alternative="two-sided"):
    """The distribution of the KS statistic for n samples from `dist` (any F accepted by
    ks_1samp; continuous when None): .cdf, .sf, .logsf, .logcdf, .ppf, .isf (the last two with
    rule='attained' or 'infimum'). alternative: 'two-sided' (D_n, like scipy's kstwo),
    'greater' (D_n+) or 'less' (D_n-) (like ksone for a continuous F). workers: threads for
    arrays, 0 or negative for every CPU the process may use."""
    return KsDistribution(n, dist, args, workers, alternative)
