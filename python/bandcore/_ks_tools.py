"""Critical values, the exact confidence band, the exact power, and the parametric bootstrap,
over the library's functions of the same names."""

import math

import numpy as np

from . import _core
from ._distributions import resolve
from ._ks import check_alternative, resolve_workers


class KsCriticalValue:
    """value: the smallest d with P(D_n >= d) <= alpha (+inf when no value the statistic takes is
    rare enough; then attainable is False); probability: P(D_n >= value) under F; discrete: F is
    purely discrete (the statistic takes finitely many values and the test's exact level is
    probability); description: one line on what the value means for this F."""

    __slots__ = ("value", "probability", "discrete", "attainable", "description")

    def __init__(self, value, probability, discrete, attainable, description):
        self.value = value
        self.probability = probability
        self.discrete = discrete
        self.attainable = attainable
        self.description = description

    def __float__(self):
        return float(self.value)

    def __repr__(self):
        return (f"KsCriticalValue(value={self.value!r}, probability={self.probability!r}, "
                f"discrete={self.discrete!r}, attainable={self.attainable!r})")


def _check_n(n):
    if isinstance(n, (bool, np.bool_)) or not isinstance(n, (int, np.integer)) or not 1 <= n <= _core.max_ks_n:
        raise ValueError(f"n must be a whole number from 1 to {_core.max_ks_n}, not {n!r}")
    return int(n)


def ks_critical_value(n, alpha, cdf=None, args=(), alternative="two-sided"):
    """The exact critical value of the KS test of n samples against F (any F accepted by
    ks_1samp; continuous when None) at level alpha: reject when the statistic (D_n, or D_n+ for
    'greater', D_n- for 'less') is >= value. For a continuous F this is scipy's
    kstwo.isf(alpha, n) (ksone.isf for one side); for a discrete F the smallest value the
    statistic takes whose tail is <= alpha, so that the test has exact level `probability`."""
    n = _check_n(n)
    check_alternative(alternative)
    alpha = float(alpha)
    if not 0 < alpha < 1:
        raise ValueError(f"alpha must lie in (0, 1), not {alpha!r}")
    F = _core.Distribution.parse("uniform:0,1") if cdf is None else resolve(cdf, args).distribution
    c = _core.ks_critical_value(n, alpha, F, alternative)
    return KsCriticalValue(c["value"], c["probability"], c["discrete"], c["attainable"], c["description"])


class KsConfidenceBand:
    """The exact 1 - alpha simultaneous band for a continuous F, as a step table: on
    [x[i], x[i+1]) (the last to +inf) F_n = ecdf[i] and F lies in (lower[i], upper[i]) (clipped
    to [0, 1]); left of x[0] in [0, upper_below_first). d is the half-width."""

    __slots__ = ("alpha", "d", "upper_below_first", "x", "ecdf", "lower", "upper")

    def __init__(self, alpha, d, upper_below_first, x, ecdf, lower, upper):
        self.alpha = alpha
        self.d = d
        self.upper_below_first = upper_below_first
        self.x = x
        self.ecdf = ecdf
        self.lower = lower
        self.upper = upper

    def contains(self, cdf_values_at_x, cdf_left_at_x):
        """Whether a continuous F, given by F at the band's x (and F(x-) = F(x)), lies inside:
        F(x[i]) in (lower[i], upper[i]) and, approached from the left, F(x[i]-) below the upper
        end of the step before."""
        f, f_left = np.asarray(cdf_values_at_x, dtype=float), np.asarray(cdf_left_at_x, dtype=float)
        upper_before = np.concatenate(([self.upper_below_first], self.upper[:-1]))
        return bool(np.all(f > self.lower) and np.all(f < self.upper) and np.all(f_left < upper_before))

    def __repr__(self):
        return f"KsConfidenceBand(alpha={self.alpha!r}, d={self.d!r}, steps={len(self.x)})"


def ks_confidence_band(x, alpha=0.05):
    """The exact simultaneous confidence band for the continuous F a sample comes from: with
    probability 1 - alpha, F lies strictly inside (F_n - d, F_n + d) everywhere, with d the
    exact two-sided critical value for n = len(x)."""
    x = np.asarray(x, dtype=float).ravel()
    if x.size == 0:
        raise ValueError("the sample is empty")
    band = _core.ks_confidence_band(np.ascontiguousarray(x), float(alpha))
    return KsConfidenceBand(band["alpha"], band["d"], band["upper_below_first"], band["x"], band["ecdf"],
                            band["lower"], band["upper"])


def _scipy_continuous_spec(frozen):
    """The library's spec of a frozen continuous scipy distribution, where the family has one."""
    name = frozen.dist.name
    shapes, loc, scale = frozen.dist._parse_args(*frozen.args, **frozen.kwds)
    shapes, loc, scale = [float(v) for v in shapes], float(loc), float(scale)
    if name == "norm":
        return f"normal:{loc!r},{scale!r}"
    if name == "uniform":
        return f"uniform:{loc!r},{loc + scale!r}"
    if name in ("logistic", "cauchy", "laplace"):
        return f"{name}:{loc!r},{scale!r}"
    if loc == 0:
        if name == "expon":
            return f"exponential:{1 / scale!r}"
        if name == "gamma":
            return f"gamma:{shapes[0]!r},{scale!r}"
        if name == "lognorm":
            return f"lognormal:{math.log(scale)!r},{shapes[0]!r}"
        if name == "weibull_min":
            return f"weibull:{shapes[0]!r},{scale!r}"
        if scale == 1 and name == "beta":
            return f"beta:{shapes[0]!r},{shapes[1]!r}"
        if scale == 1 and name == "chi2":
            return f"chi-squared:{shapes[0]!r}"
        if scale == 1 and name == "t":
            return f"student-t:{shapes[0]!r}"
    raise ValueError(f"ks_power needs F and G on one scale: scipy's {name} with these parameters has no "
                     "bandcore family (norm, uniform, logistic, cauchy, laplace; expon, gamma, lognorm, "
                     "weibull_min with loc=0; beta, chi2, t standard); pass a bandcore.Distribution")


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
    """The exact power P(D_n(F) >= d) of the KS test against F (`cdf`, `args`) when the n
    samples come from G (`true_cdf`, `true_args`): both any F accepted by ks_1samp except a
    plain callable; scipy's continuous distributions are mapped onto the library's families.
    With d = ks_critical_value(n, alpha, F).value it is the power of the level-alpha test;
    for G = F it is the tail P(D_n >= d)."""
    n = _check_n(n)
    check_alternative(alternative)
    d = float(d)
    if math.isnan(d):
        raise ValueError("d is NaN")
    F = _distribution(cdf, args)
    G = _distribution(true_cdf, true_args)
    return min(max(_core.ks_power(n, d, F, G, alternative), 0.0), 1.0)


class BootstrapKstestResult:
    """statistic: D_n of the sample against its fitted F (`fit_spec`, `parameters`,
    `distribution`); pvalue: (1 + #{replicates with D* >= D_n}) / (replicates + 1), with its
    Monte-Carlo standard_error. Unpacks to (statistic, pvalue)."""

    __slots__ = ("statistic", "pvalue", "standard_error", "replicates", "seed", "family", "parameters",
                 "fit_spec", "distribution")

    def __init__(self, result):
        fit = result["fit"]
        self.statistic = result["statistic"]
        self.pvalue = result["pvalue"]
        self.standard_error = result["standard_error"]
        self.replicates = result["replicates"]
        self.seed = result["seed"]
        self.family = fit["family"]
        self.parameters = tuple(fit["parameters"])
        self.fit_spec = fit["spec"]
        self.distribution = fit["distribution"]

    def __iter__(self):
        return iter((self.statistic, self.pvalue))

    def __repr__(self):
        return (f"BootstrapKstestResult(statistic={self.statistic!r}, pvalue={self.pvalue!r}, "
                f"standard_error={self.standard_error!r}, fit_spec={self.fit_spec!r})")


def bootstrap_kstest(x, family, replicates=10000, seed=1, workers=-1):
    """The KS test of x against the member of `family` fitted to it by maximum likelihood
    ('normal', 'exponential', 'poisson', 'uniform', 'discrete-uniform', 'binomial:N'), with the
    p-value of the parametric bootstrap (the exact p-value of a fixed F is not valid for a
    fitted one). Replicate b draws from a generator seeded by (seed, b): the result does not
    depend on `workers` (-1: all cores)."""
    x = np.asarray(x, dtype=float).ravel()
    if isinstance(replicates, (bool, np.bool_)) or not isinstance(replicates, (int, np.integer)) or replicates < 1:
        raise ValueError(f"replicates must be a positive whole number, not {replicates!r}")
    if isinstance(seed, (bool, np.bool_)) or not isinstance(seed, (int, np.integer)) or not 0 <= seed < 2**64:
        raise ValueError(f"seed must be a whole number in [0, 2^64), not {seed!r}")
    threads = 0 if workers in (None, -1) else resolve_workers(workers)
    # A count beyond C's int is beyond the library's bound too, which then refuses it.
    replicates = int(min(replicates, 2**31 - 1))
    return BootstrapKstestResult(_core.bootstrap_ks_test(np.ascontiguousarray(x), str(family), replicates,
                                                         int(seed), threads))


def fit_distribution(x, family):
    """(spec, parameters, bandcore.Distribution) of the maximum-likelihood fit of `family` to x."""
    fit = _core.fit_distribution(str(family), np.ascontiguousarray(np.asarray(x, dtype=float).ravel()))
    return fit["spec"], tuple(fit["parameters"]), fit["distribution"]
