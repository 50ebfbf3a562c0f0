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
    """The law of D_n (D_n+ for 'greater', D_n- for 'less') for n samples from F, as scipy's
    kstwo: cdf, sf, logsf, logcdf, ppf, isf, pdf (continuous F), pmf (purely discrete F) and
    rvs. Methods take and give numpy arrays (or scalars) and run the library on `workers`
    threads (0 or negative: every CPU the process may use)."""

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
        """P(D_n >= d), with full relative precision down to the smallest doubles.

        Parameters
        ----------
        d : float or array_like

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.sf, d)

    def cdf(self, d):
        """P(D_n < d) (left-continuous where D_n has atoms).

        Parameters
        ----------
        d : float or array_like

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.cdf, d)

    def logsf(self, d):
        """log P(D_n >= d). For a continuous F it keeps its digits beyond the underflow of sf
        (the Smirnov-Birnbaum-Tingey sum in log space); for a discrete or mixed F it is -inf
        where sf underflows.

        Parameters
        ----------
        d : float or array_like

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.log_sf, d)

    def logcdf(self, d):
        """log P(D_n < d).

        Parameters
        ----------
        d : float or array_like

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.log_cdf, d)

    def pdf(self, d):
        """The density of D_n, for a continuous F (as scipy's kstwo.pdf).

        From the exact cdf, which is a polynomial in d between multiples of 1/(2n): relative
        precision about 1e-7 (less where the density is below about 1e-6 of its largest
        value). An F with jumps raises ValueError: its D_n has atoms (see pmf).

        Parameters
        ----------
        d : float or array_like

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.pdf, d)

    def pmf(self, d):
        """P(D_n = d), for a purely discrete F: positive exactly at the values D_n takes (d
        within 1e-10 of one), 0 elsewhere. A continuous or mixed F raises ValueError.

        Parameters
        ----------
        d : float or array_like

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.pmf, d)

    def ppf(self, q, rule="attained"):
        """The q-quantile of D_n: the smallest d with cdf(d) >= q, by `rule` where D_n has atoms.

        Parameters
        ----------
        q : float or array_like
            Probabilities (outside [0, 1]: NaN).
        rule : {'attained', 'infimum'}, optional
            See the module's text.

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.quantile, q, rule)

    def isf(self, q, rule="attained"):
        """The smallest d with sf(d) <= q, by `rule` where D_n has atoms.

        Parameters
        ----------
        q : float or array_like
            Levels (outside [0, 1]: NaN).
        rule : {'attained', 'infimum'}, optional
            'attained': the exact critical value of the test at level q, as ks_critical_value;
            'infimum': R's quantile convention.

        Returns
        -------
        float or ndarray
        """
        return self._apply(self.law.isf, q, rule)

    def rvs(self, size=None, random_state=None):
        """Draws of D_n, by inversion of its exact law (for any F: continuous, discrete or mixed).

        Parameters
        ----------
        size : int or tuple of int, optional
            The shape of the draws; None for one float.
        random_state : None, int or numpy.random.Generator, optional
            As numpy.random.default_rng takes it.

        Returns
        -------
        float or ndarray
        """
        u = np.random.default_rng(random_state).random(size)
        # inf {d : P(D_n < d) >= u} is the value v with P(D_n < v) < u <= P(D_n <= v): each value
        # with its probability (the attained rule would give the next one).
        return self._apply(self.law.quantile, u, "infimum")

    def __repr__(self):
        return f"KsDistribution(n={self.n}, dist={self.distribution.name!r}, alternative={self.alternative!r})"


def ks_dist(n, dist=None, args=(), workers=1, alternative="two-sided"):
    """The distribution of the KS statistic for n samples from `dist`, as scipy's kstwo.

    Parameters
    ----------
    n : int
        The sample size.
    dist : optional
        F, any F accepted by `ks_1samp` (scipy's names among them, 'norm', 'poisson' with
        `args`); continuous when None.
    args : tuple, optional
        The parameters of a scipy name or distribution.
    workers : int, optional
        Threads for arrays; 0 or negative: every CPU the process may use.
    alternative : {'two-sided', 'less', 'greater'}, optional
        'two-sided' (D_n, like scipy's kstwo), 'greater' (D_n+) or 'less' (D_n-) (like ksone
        for a continuous F); any case and abbreviations ('t', 'g', 'l').

    Returns
    -------
    KsDistribution
        With .cdf, .sf, .logsf, .logcdf, .ppf, .isf (the last two with rule='attained' or
        'infimum'), .pdf (continuous F), .pmf (discrete F) and .rvs.
    """
    return KsDistribution(n, dist, args, workers, alternative)
