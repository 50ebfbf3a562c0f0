"""bandcore: exact Kolmogorov-Smirnov tests for continuous, discrete and mixed distributions,
on exact boundary-crossing probabilities of the empirical CDF and of the Poisson process.

    >>> import bandcore
    >>> bandcore.ks_1samp([3, 4, 4, 5, 2, 6], "poisson", args=(4,))
    >>> bandcore.ks_2samp([1, 2, 2, 3], [2, 3, 3, 4, 5])

Bad input raises ValueError (or TypeError for arguments of the wrong kind)."""

from ._core import Distribution, Family, FitDiagnostics, __version__
from ._crossing import (BandProbability, PoissonBandProbability, ecdf_crossing_probability,
                        ecdf_noncrossing_probability, ecdf_one_sided_noncrossing_probability,
                        poisson_noncrossing_probability)
from ._ks import KstestResult, ks_1samp, ks_1samp_counts, kstest
from ._ks2samp import Ks2sampResult, Ks2SampDistribution, ks_2samp, ks_2samp_counts, ks_2samp_dist
from ._ks_dist import KsDistribution, ks_dist
from ._axis_nan_policy import FitWarning, MissingValueWarning, SmallSampleWarning, UnderflowWarning
from ._sup import SupTestResult, statistics, sup_critical_value, sup_power, sup_sf, sup_test
from ._ell import EllBandResult, EllQqBandResult, SbcTestResult, ell_2samp, ell_band, ell_qq_band, sbc_test
from ._ks_tools import (BootstrapKstestResult, KsConfidenceBand, KsCriticalValue, bootstrap_kstest, families,
                        fit_distribution, ks_asymptotic_sf, ks_confidence_band, ks_critical_value, ks_power)


def plot_ks(x, cdf, args=(), alpha=0.05, ax=None, *, nan_policy="omit", band="acceptance"):
    """Draws the ECDF, F, an exact KS band and D_n (matplotlib).

    Parameters
    ----------
    x : array_like
        The sample.
    cdf : optional
        F, any F accepted by `ks_1samp`.
    args : tuple, optional
        Its parameters.
    alpha : float, optional
        The level of the band's critical value d_alpha.
    ax : matplotlib Axes, optional
        Where to draw (a new figure's when None).
    nan_policy : {'omit', 'raise', 'propagate'}, optional
        As for `ks_confidence_band`: NaN values dropped with a notice by default.
    band : {'acceptance', 'confidence'}, optional
        'acceptance' (the default): the band around F, F +- d_alpha, in which the ECDF stays
        when the test accepts at level alpha. 'confidence': the band around F_n, F_n -+ d, the
        exact simultaneous 1 - alpha confidence band for a continuous F (ks_confidence_band,
        the band R's plot(ks.band(x)) draws), a step function on the sample's steps.

    Returns
    -------
    matplotlib Axes
    """
    from .plotting import plot_ks as draw

    return draw(x, cdf, args, alpha, ax, nan_policy, band)


def plot_ecdf_band(band, counts=None, difference=False, labels=None, ax=None):
    """Draws an ell band (EllBandResult) and ECDFs given as counts at its points, as ECDF
    values or as the difference F_n - F (matplotlib); returns the Axes."""
    from .plotting import plot_ecdf_band as draw

    return draw(band, counts, difference, labels, ax)


def plot_sbc(result, difference=True, names=None, ax=None):
    """Draws each parameter's rank ECDF (difference) of an SbcTestResult in its band, with its
    exact p-value (matplotlib); returns the Axes."""
    from .plotting import plot_sbc as draw

    return draw(result, difference, names, ax)


__all__ = ["Distribution", "Family", "FitDiagnostics", "families", "KstestResult", "KsDistribution", "FitWarning", "MissingValueWarning", "SmallSampleWarning", "UnderflowWarning", "KsCriticalValue", "KsConfidenceBand",
           "BootstrapKstestResult", "ks_critical_value", "ks_asymptotic_sf", "ks_confidence_band", "ks_power", "bootstrap_kstest",
           "fit_distribution", "BandProbability", "PoissonBandProbability",
           "ks_1samp", "ks_1samp_counts", "kstest", "ks_2samp", "ks_2samp_counts", "ks_2samp_dist", "Ks2sampResult",
           "Ks2SampDistribution", "ks_dist", "plot_ks", "ecdf_noncrossing_probability", "ecdf_crossing_probability",
           "poisson_noncrossing_probability", "ecdf_one_sided_noncrossing_probability", "__version__",
           "SupTestResult", "sup_test", "statistics", "sup_critical_value", "sup_sf", "sup_power",
           "EllBandResult", "EllQqBandResult", "SbcTestResult", "ell_band", "ell_qq_band", "ell_2samp", "sbc_test",
           "plot_ecdf_band", "plot_sbc"]
