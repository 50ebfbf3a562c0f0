"""The distribution of D_n = sup |F_n - F| for n samples from any F, like scipy.stats.kstwo.

Conventions (those of the p-value): sf(d) = P(D_n >= d) and cdf(d) = P(D_n < d). For a
continuous F, P(D_n = d) = 0 and both agree with kstwo's. For a discrete or mixed F, D_n is
itself discrete (it takes finitely many values), cdf is left-continuous and sf(d) is the
exact p-value of an observed statistic d."""

import numpy as np
from scipy.special import gammaln, logsumexp

from . import _core
from ._distributions import resolve
from ._ks import check_alternative, resolve_workers

# Below this the engine's crossing probability is left for the analytic tail: a normal double
# (well above DBL_MIN = 2.2e-308) still carries the engine's full relative precision.
LOG_SWITCH = 1e-280

# Bisection on [0, 1] halves the bracket this often: its width ends at 2^-53.
BISECTION_STEPS = 53


def log_smirnov_upper_tail(n, d):
    """log P(D_n^+ >= d) for a continuous F, by the Smirnov-Birnbaum-Tingey sum
        P(D_n^+ >= d) = d sum_{j=0}^{floor(n(1-d))} C(n, j) (1 - d - j/n)^(n-j) (d + j/n)^(j-1),
    a sum of positive terms, taken in log space. Every log term has size up to about n log n,
    so the result carries an absolute error of about n log n * 1e-16 (1e-11 at n = 10^4): a
    relative error of that size in the probability itself, however far it underflows."""
    if not (0 < d):
        return 0.0
    if d >= 1:
        return -np.inf
    top = int(np.floor(n * (1 - d)))
    j = np.arange(0, top + 1, dtype=float)
    rest = (n * (1 - d) - j) / n  # 1 - d - j/n, without the cancellation of 1 - d - j/n
    j, rest = j[rest > 0], rest[rest > 0]
    if j.size == 0:
        return -np.inf
    terms = (gammaln(n + 1) - gammaln(j + 1) - gammaln(n - j + 1) + (n - j) * np.log(rest)
             + (j - 1) * np.log(d + j / n))
    return float(np.log(d) + logsumexp(terms))


class KsDistribution:
    """D_n for n samples from F (continuous when dist is None). Methods take and give numpy
    arrays (or scalars) and run the engine on `workers` threads."""

    def __init__(self, n, dist=None, args=(), workers=1, alternative="two-sided"):
        if isinstance(n, (bool, np.bool_)) or not isinstance(n, (int, np.integer)) or not 0 <= n <= _core.max_ks_n:
            raise ValueError(f"n must be a whole number from 0 to {_core.max_ks_n}, not {n!r}")
        self.n = int(n)
        self.workers = resolve_workers(workers)
        check_alternative(alternative)
        self.alternative = alternative
        if dist is None:
            self.distribution = _core.Distribution.parse("uniform:0,1")
        else:
            self.distribution = resolve(dist, args).distribution
        self.continuous = self.distribution.is_continuous

    def _both(self, d):
        d = np.asarray(d, dtype=float)
        if np.isnan(d).any():
            raise ValueError("d holds NaN")
        sf, cdf = _core.ks_sf_cdf(self.n, np.ascontiguousarray(d), self.distribution, self.workers,
                                  self.alternative)
        # Sums of positive terms may round one ulp above 1.
        return np.clip(sf, 0.0, 1.0), np.clip(cdf, 0.0, 1.0)

    @staticmethod
    def _out(values, like):
        return float(values) if np.ndim(like) == 0 else values

    def sf(self, d):
        """P(D_n >= d), with full relative precision down to the smallest doubles."""
        return self._out(self._both(d)[0], d)

    def cdf(self, d):
        """P(D_n < d)."""
        return self._out(self._both(d)[1], d)

    def logsf(self, d):
        """log P(D_n >= d). Where P is a normal double, the log of the engine's value. Beyond
        (continuous F only): log 2 + log P(D_n^+ >= d) by the Smirnov-Birnbaum-Tingey sum.
        P(D_n >= d) = P(D_n^+ >= d) + P(D_n^- >= d) - P(both), the two one-sided tails are
        equal, and P(both) <= P(V_n >= 2d) for Kuiper's V_n = D_n^+ + D_n^-, of order
        exp(-8 n d^2) against exp(-2 n d^2): where P underflows its share is below 1e-500
        relative, and for d >= 1/2 both cannot happen, so the identity is exact. For a
        discrete or mixed F the log of the engine's value (-inf where it underflows). For the
        one-sided statistics of a continuous F the Smirnov-Birnbaum-Tingey sum is the tail itself."""
        d_array = np.asarray(d, dtype=float)
        sf = np.asarray(self._both(d_array)[0], dtype=float)
        with np.errstate(divide="ignore"):
            out = np.log(sf)
        if self.continuous:
            flat_d, flat_sf, flat_out = d_array.reshape(-1), sf.reshape(-1), out.reshape(-1)
            for i in np.flatnonzero(flat_sf < LOG_SWITCH):
                one_side = log_smirnov_upper_tail(self.n, float(flat_d[i]))
                flat_out[i] = one_side if self.alternative != "two-sided" else np.log(2.0) + one_side
            out = flat_out.reshape(d_array.shape)
        return self._out(out, d)

    def _bisect(self, q, below):
        """For each q the upper end of a bracket [lo, hi] of width 2^-53 around the point where
        below(d, q) changes from True to False (below is monotone in d)."""
        q = np.asarray(q, dtype=float)
        lo = np.zeros(q.shape)
        hi = np.ones(q.shape)
        for _ in range(BISECTION_STEPS):
            mid = 0.5 * (lo + hi)
            sf, cdf = self._both(mid)
            go_up = below(sf, cdf, q)
            lo = np.where(go_up, mid, lo)
            hi = np.where(go_up, hi, mid)
        return hi

    def ppf(self, q):
        """The smallest d (to 2^-53) with cdf(d) >= q; for a discrete F, where cdf steps over q,
        the point of the step (approached from above, so that cdf(ppf(q)) >= q holds)."""
        q_array = np.asarray(q, dtype=float)
        out = self._bisect(q_array, lambda sf, cdf, level: cdf < level)
        out = np.where(q_array <= 0, 0.0, out)
        out = np.where((q_array > 1) | np.isnan(q_array), np.nan, out)
        return self._out(out, q)

    def isf(self, q):
        """The smallest d (to 2^-53) with sf(d) <= q: the exact critical value of the test at
        level q. For a discrete F, sf(isf(q)) <= q holds (the step of sf is approached from above)."""
        q_array = np.asarray(q, dtype=float)
        out = self._bisect(q_array, lambda sf, cdf, level: sf > level)
        out = np.where(q_array >= 1, 0.0, out)
        out = np.where((q_array < 0) | np.isnan(q_array), np.nan, out)
        return self._out(out, q)


def ks_dist(n, dist=None, args=(), workers=1, alternative="two-sided"):
    """The distribution of the KS statistic for n samples from `dist` (any F accepted by
    ks_1samp; continuous when None): .cdf, .sf, .logsf, .ppf, .isf. alternative: 'two-sided'
    (D_n, like scipy's kstwo), 'greater' (D_n+) or 'less' (D_n-) (like ksone for a continuous F)."""
    return KsDistribution(n, dist, args, workers, alternative)
