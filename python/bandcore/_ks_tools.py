"""Critical values, the exact confidence band, the exact power, and the parametric bootstrap,
over the library's functions of the same names; the results are the library's structs
(bandcore.KsCriticalValue, bandcore.KsConfidenceBand) or thin presenters of them."""

import warnings

import numpy as np

from . import _core
from ._distributions import UNIFORM, library_text, resolve
from ._ks import workers_argument
from ._axis_nan_policy import MissingValueWarning, Test, nan_policy_argument, objects, run
from ._results import result_type

KsCriticalValue = _core.KsCriticalValue
KsConfidenceBand = _core.KsConfidenceBand


def families():
    """Every family of distributions the library knows by name, from its registry.

    Returns
    -------
    list of Family
        Objects with name (as in 'poisson:3'), scipy_name (the same family in scipy.stats,
        '' if none), parameters, conditions, description, discrete, fittable
        (fit_distribution and bootstrap_kstest estimate it), fixed_parameters and usage.
    """
    return _core.families()


def ks_critical_value(n, alpha, cdf=None, args=(), alternative="two-sided"):
    """The exact critical value of the KS test of n samples against F at level alpha.

    Parameters
    ----------
    n : int
        The sample size.
    alpha : float
        The level, in (0, 1).
    cdf : optional
        F, any F accepted by `ks_1samp` (continuous when None).
    args : tuple, optional
        The parameters of a scipy name or distribution.
    alternative : {'two-sided', 'less', 'greater'}, optional
        D_n, D_n- or D_n+; any case and abbreviations.

    Returns
    -------
    KsCriticalValue
        value: reject when the statistic is >= value. For a continuous F scipy's
        kstwo.isf(alpha, n) (ksone.isf for one side); for a discrete F the smallest value the
        statistic takes whose tail is <= alpha, so that the test has exact level
        `probability` (ks_dist(n, F).isf(alpha), the attained rule).
    """
    F = UNIFORM if cdf is None else resolve(cdf, args).distribution
    return _core.ks_critical_value(n, alpha, F, alternative)


def ks_asymptotic_sf(n, d, alternative="two-sided"):
    """P(D_n >= d) by the asymptotic law, for comparison with the exact one.

    Parameters
    ----------
    n : float
        The sample size (> 0, not necessarily whole: the two-sample test's m n / (m + n)).
    d : float or array_like
        The statistic's value(s).
    alternative : {'two-sided', 'less', 'greater'}, optional
        Kolmogorov's law of sqrt(n) D_n for 'two-sided' (scipy's kstwobign), Smirnov's
        exp(-2 n d^2) for either side.

    Returns
    -------
    float or ndarray
        The library's bandcore::ks_asymptotic_sf, entrywise.
    """
    values = _core.ks_asymptotic_sf(float(n), np.asarray(d, dtype=float), alternative)
    return float(values) if np.ndim(d) == 0 else values


def band_sample(x, nan_policy):
    """The sample of a band, flattened, by the library's policy on missing values as the tests
    take it: 'omit' drops NaN with one MissingValueWarning, 'raise' refuses it; a band has no
    NaN form, so 'propagate' is refused while the sample holds NaN."""
    kept, _, propagate, notice = _core.apply_nan_policy(
        np.ascontiguousarray(np.asarray(x, dtype=float).ravel()), nan_policy_argument(nan_policy))
    if propagate:
        raise ValueError("the sample holds NaN and a band has no NaN result: nan_policy='omit' drops it")
    if notice:
        warnings.warn(notice, MissingValueWarning, stacklevel=3)
    return np.ascontiguousarray(kept)


def ks_confidence_band(x, alpha=0.05, *, nan_policy="omit"):
    """The exact simultaneous confidence band for the continuous F a sample comes from.

    Parameters
    ----------
    x : array_like
        The sample (flattened).
    alpha : float, optional
        With probability 1 - alpha, F lies strictly inside (F_n - d, F_n + d) everywhere, d
        the exact two-sided critical value for n = len(x).
    nan_policy : {'omit', 'raise', 'propagate'}, optional
        The library's policy on missing values, as the tests': 'omit' (the default) drops NaN
        values with a bandcore.MissingValueWarning, 'raise' refuses them; a band has no NaN
        result, so 'propagate' refuses a sample that holds NaN.

    Returns
    -------
    KsConfidenceBand
        The band as a step table; band.contains(F(x), F(x-)) checks an F.
    """
    return _core.ks_confidence_band(band_sample(x, nan_policy), alpha)


def _scipy_continuous_spec(frozen):
    """The library's text of a frozen continuous scipy distribution, where it has a family."""
    text = library_text(frozen)
    if text is None:
        raise ValueError(f"ks_power needs F and G on one scale: scipy's {frozen.dist.name} with these parameters has "
                         "no bandcore family (norm, uniform, logistic, cauchy, laplace; expon, gamma, lognorm, "
                         "weibull_min with loc=0; beta, chi2, t standard); pass a bandcore.Distribution")
    return text


def _distribution(cdf, args):
    """The bandcore.Distribution of F itself (not of its uniform image)."""
    hypothesis = resolve(cdf, args)
    if hypothesis.transform is None:
        return hypothesis.distribution
    if hypothesis.frozen is None:
        raise ValueError("ks_power needs F and G as distributions, not as callables: pass a scipy distribution "
                         "or a bandcore.Distribution")
    return _core.Distribution.parse(_scipy_continuous_spec(hypothesis.frozen))


def ks_power(n, d, cdf, true_cdf, args=(), true_args=(), alternative="two-sided"):
    """The exact power P(D_n(F) >= d) of the KS test against F when the samples come from G.

    Parameters
    ----------
    n : int
        The sample size.
    d : float
        The critical value; with d = ks_critical_value(n, alpha, F).value, the power of the
        level-alpha test.
    cdf, true_cdf
        F and G: any F accepted by `ks_1samp` except a plain callable; scipy's continuous
        distributions are mapped onto the library's families.
    args, true_args : tuple, optional
        Their parameters.
    alternative : {'two-sided', 'less', 'greater'}, optional

    Returns
    -------
    float
        For G = F, the tail P(D_n >= d).
    """
    return _core.ks_power(n, d, _distribution(cdf, args), _distribution(true_cdf, true_args), alternative)


BootstrapKstestResult = result_type(
    "BootstrapKstestResult", ("statistic", "pvalue"),
    ("standard_error", "replicates", "seed", "family", "parameters", "fit_spec", "distribution", "warnings",
     "statistic_name", "alternative", "result"),
    """\
The parametric-bootstrap KS test, as scipy's results: a tuple (statistic, pvalue) with
further fields as attributes, all of them in ``_asdict()``.

Attributes
----------
statistic : float or ndarray
    The statistic T of the sample against its fitted F (D_n, D_n+ or D_n- for 'ks').
pvalue : float or ndarray
    (1 + #{replicates with T* >= T}) / (replicates + 1).
standard_error : float or ndarray
    The Monte-Carlo standard error of the p-value.
replicates, seed : int or ndarray
    As given.
family : str or ndarray
    The family as given ('norm', 'binom:10').
parameters : list of float, or ndarray of them
    The fitted parameters, in the order of the library's family.
fit_spec : str or ndarray
    The fitted distribution in the library's text ('normal:4.6,0.4').
distribution : bandcore.Distribution, or ndarray of them
    The fitted F.
warnings : tuple of str, or ndarray of them
    How the sample fits its fitted F (ties against a continuous fit, ...), the library's
    sentences; each call reports them as one bandcore.FitWarning.
statistic_name, alternative : str or ndarray
    The statistic ('ks', 'hc', 'bj', ...) and its side, as the library names them.
result : bandcore._core.BootstrapKsTest, or ndarray of them
    The library's result (None for a sample whose result is NaN).
name : object
    A pandas Series' name, else None.

Arrays of the batch's shape for a batch (family, the call's, is one text).""", optional=("name",))


def _whole_number(value, name):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    return int(value)


def bootstrap_kstest(x, family, replicates=10000, seed=1, workers=-1, *, statistic="ks", alternative="two-sided",
                     range=None, axis=0, nan_policy="propagate", keepdims=False):
    """The KS test (or a sup statistic's) of x against the member of `family` fitted to it, with
    the p-value of the parametric bootstrap (the exact p-value of a fixed F is not valid for a
    fitted one).

    Parameters
    ----------
    x : array_like, masked array, pandas Series or DataFrame, or dask array
        The sample. With more than one dimension, a batch as in `ks_1samp`: one test per slice
        along `axis`, each with the same seed.
    family : str
        The family to fit by maximum likelihood, by scipy's name or the library's ('norm' or
        'normal', 'binom:10' or 'binomial:10' with the number of trials given): FITTABLE; or
        'round:H:FAMILY' for a continuous one of them but uniform, recorded to steps of H, fitted
        on the likelihood of the grid's cells.
    replicates : int, optional
        The number of bootstrap samples.
    seed : int, optional
        Replicate b draws from a generator seeded by (seed, b): the result does not depend on
        `workers`.
    workers : int, optional
        Threads; 0 or negative: every CPU the process may use.
    statistic : str, optional
        'ks' (the default: D_n, D_n+ or D_n- by the alternative, as ks_1samp), or a sup
        statistic as sup_test takes it: 'hc', 'bj', 'rbj', 'renyi', 'renyi-upper', 'ell'.
    alternative : {'two-sided', 'less', 'greater'}, optional
        The side, as for ks_1samp and sup_test.
    range : (a, b) or None, optional
        A sup statistic's range a <= F <= b (None: the library's default for the sample's size).
    axis, nan_policy, keepdims : optional
        As for `ks_1samp` (scipy's conventions): 'propagate' (the default) gives NaN for a
        sample holding NaN, 'omit' drops NaN with the library's notice, 'raise' refuses it; a
        sample of fewer values than a fit takes (two) gives NaN with one SmallSampleWarning.

    Returns
    -------
    BootstrapKstestResult
        A tuple (statistic, pvalue) with standard_error, the fit and the library's result as
        attributes.
    """
    # C's int and uint64_t; the range of replicates is the library's to check.
    replicates = min(max(_whole_number(replicates, "replicates"), -1), 2**31 - 1)
    seed = _whole_number(seed, "seed")
    if not 0 <= seed < 2**64:
        raise ValueError(f"seed must be a whole number in [0, 2^64), not {seed!r}")
    threads = workers_argument(workers)
    family = str(family)

    def rows_test(rows):
        found = [_core.bootstrap_test(np.ascontiguousarray(row), family, statistic, alternative, replicates, seed,
                                      threads, range) for row in rows]

        def numbers(get, dtype=float):
            return np.array([get(r) for r in found], dtype=dtype)

        return {"statistic": numbers(lambda r: r.statistic), "pvalue": numbers(lambda r: r.pvalue),
                "standard_error": numbers(lambda r: r.standard_error),
                "replicates": numbers(lambda r: r.replicates, np.int64), "seed": numbers(lambda r: r.seed, np.uint64),
                "family": [r.fit.family for r in found[:1]], "parameters": objects([r.fit.parameters for r in found]),
                "fit_spec": objects([r.fit.spec for r in found]),
                "distribution": objects([r.fit.distribution for r in found]),
                "warnings": objects([tuple(r.warnings) for r in found]),
                "statistic_name": objects([r.statistic_name for r in found]),
                "alternative": objects([r.alternative for r in found]), "result": objects(found),
                "name": objects([None] * len(found))}

    def lazy(block, axis, keepdims=False):
        return bootstrap_kstest(block, family, replicates, seed, workers, statistic=statistic,
                                alternative=alternative, range=range, axis=axis, nan_policy=nan_policy,
                                keepdims=keepdims)

    test = Test(BootstrapKstestResult, {"statistic": np.nan, "pvalue": np.nan, "standard_error": np.nan,
                                        "replicates": replicates, "seed": np.uint64(seed), "family": family, "parameters": (),
                                        "fit_spec": None, "distribution": None, "warnings": (),
                                        "statistic_name": str(statistic), "alternative": str(alternative),
                                        "result": None, "name": None}, minimum=_core.min_fit_sample)
    return run(test, (x,), rows_test, axis=axis, nan_policy=nan_policy, keepdims=keepdims, lazy=lazy)


def _fittable():
    def named(name, f):
        return f"'{name}:{','.join(f.parameters[:f.fixed_parameters])}'" if f.fixed_parameters else f"'{name}'"

    return ", ".join(named(f.name, f) + (f" ({named(f.scipy_name, f)})" if f.scipy_name and f.scipy_name != f.name
                                         else "") for f in _core.families() if f.fittable)


bootstrap_kstest.__doc__ = bootstrap_kstest.__doc__.replace("FITTABLE", _fittable())


def fit_distribution(x, family):
    """The maximum-likelihood fit of `family` to x.

    Parameters
    ----------
    x : array_like
        The sample (flattened).
    family : str
        A fittable family by scipy's name or the library's ('norm', 'poisson', 'binom:10').

    Returns
    -------
    tuple
        (the fitted distribution's text in the library's form, its parameters, the
        bandcore.Distribution).
    """
    fit = _core.fit_distribution(str(family), np.ascontiguousarray(np.asarray(x, dtype=float).ravel()))
    return fit.spec, fit.parameters, fit.distribution
