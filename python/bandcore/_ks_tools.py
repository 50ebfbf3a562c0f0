"""Critical values, the exact confidence band, the exact power, and the parametric bootstrap,
over the library's functions of the same names; the results are the library's structs
(bandcore.KsCriticalValue, bandcore.KsConfidenceBand) or thin presenters of them."""

import math

import numpy as np

from . import _core
from ._distributions import UNIFORM, resolve
from ._ks import workers_argument

KsCriticalValue = _core.KsCriticalValue
KsConfidenceBand = _core.KsConfidenceBand


def families():
    """Every family of distributions the library knows by name (as NAME:PARAMETERS, e.g.
    'poisson:3'), from its registry: objects with name, parameters, conditions, description,
    discrete, fittable (fit_distribution and bootstrap_kstest estimate it), fixed_parameters
    and usage."""
    return _core.families()


def ks_critical_value(n, alpha, cdf=None, args=(), alternative="two-sided"):
    """The exact critical value of the KS test of n samples against F (any F accepted by
    ks_1samp; continuous when None) at level alpha: reject when the statistic (D_n, or D_n+ for
    'greater', D_n- for 'less') is >= value. For a continuous F this is scipy's
    kstwo.isf(alpha, n) (ksone.isf for one side); for a discrete F the smallest value the
    statistic takes whose tail is <= alpha, so that the test has exact level `probability`
    (ks_dist(n, F).isf(alpha), the attained rule)."""
    F = UNIFORM if cdf is None else resolve(cdf, args).distribution
    return _core.ks_critical_value(n, alpha, F, alternative)


def ks_confidence_band(x, alpha=0.05):
    """The exact simultaneous confidence band for the continuous F a sample comes from: with
    probability 1 - alpha, F lies strictly inside (F_n - d, F_n + d) everywhere, with d the
    exact two-sided critical value for n = len(x). band.contains(F(x), F(x-)) checks an F."""
    return _core.ks_confidence_band(np.ascontiguousarray(np.asarray(x, dtype=float).ravel()), alpha)


# scipy's continuous distributions with a library family of the same law: scipy's name ->
# (the family, its parameters from scipy's (shapes, loc, scale), or None where it has none).
_SCIPY_FAMILIES = {
    "norm": ("normal", lambda s, loc, scale: (loc, scale)),
    "uniform": ("uniform", lambda s, loc, scale: (loc, loc + scale)),
    "logistic": ("logistic", lambda s, loc, scale: (loc, scale)),
    "cauchy": ("cauchy", lambda s, loc, scale: (loc, scale)),
    "laplace": ("laplace", lambda s, loc, scale: (loc, scale)),
    "expon": ("exponential", lambda s, loc, scale: (1 / scale,) if loc == 0 else None),
    "gamma": ("gamma", lambda s, loc, scale: (s[0], scale) if loc == 0 else None),
    "lognorm": ("lognormal", lambda s, loc, scale: (math.log(scale), s[0]) if loc == 0 else None),
    "weibull_min": ("weibull", lambda s, loc, scale: (s[0], scale) if loc == 0 else None),
    "beta": ("beta", lambda s, loc, scale: (s[0], s[1]) if (loc, scale) == (0, 1) else None),
    "chi2": ("chi-squared", lambda s, loc, scale: (s[0],) if (loc, scale) == (0, 1) else None),
    "t": ("student-t", lambda s, loc, scale: (s[0],) if (loc, scale) == (0, 1) else None),
}


def _scipy_continuous_spec(frozen):
    """The library's spec string of a frozen continuous scipy distribution, where it has a family."""
    name = frozen.dist.name
    shapes, loc, scale = frozen.dist._parse_args(*frozen.args, **frozen.kwds)
    family, parameters = _SCIPY_FAMILIES.get(name, (None, lambda s, loc, scale: None))
    values = parameters([float(v) for v in shapes], float(loc), float(scale))
    if values is None:
        raise ValueError(f"ks_power needs F and G on one scale: scipy's {name} with these parameters has no "
                         "bandcore family (norm, uniform, logistic, cauchy, laplace; expon, gamma, lognorm, "
                         "weibull_min with loc=0; beta, chi2, t standard); pass a bandcore.Distribution")
    return f"{family}:{','.join(repr(float(v)) for v in values)}"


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
    return _core.ks_power(n, d, _distribution(cdf, args), _distribution(true_cdf, true_args), alternative)


class BootstrapKstestResult:
    """statistic: D_n of the sample against its fitted F (`fit_spec`, `parameters`,
    `distribution`); pvalue: (1 + #{replicates with D* >= D_n}) / (replicates + 1), with its
    Monte-Carlo standard_error. Unpacks to (statistic, pvalue). `result` is the library's
    bandcore._core.BootstrapKsTest it presents; for a batch, the list of them, and every field
    is an array of the batch's shape."""

    __slots__ = ("result", "_shape")

    def __init__(self, result, shape=None):
        self.result = result
        self._shape = shape

    def _field(self, get, numeric=True):
        if self._shape is None:
            return get(self.result)
        values = [get(r) for r in self.result]
        if numeric:
            return np.array(values).reshape(self._shape)
        out = np.empty(len(values), dtype=object)
        out[:] = values
        return out.reshape(self._shape)

    statistic = property(lambda self: self._field(lambda r: r.statistic))
    pvalue = property(lambda self: self._field(lambda r: r.pvalue))
    standard_error = property(lambda self: self._field(lambda r: r.standard_error))
    replicates = property(lambda self: self._field(lambda r: r.replicates))
    seed = property(lambda self: self._field(lambda r: r.seed))
    family = property(lambda self: self._field(lambda r: r.fit.family, numeric=False))
    parameters = property(lambda self: self._field(lambda r: r.fit.parameters, numeric=False))
    fit_spec = property(lambda self: self._field(lambda r: r.fit.spec, numeric=False))
    distribution = property(lambda self: self._field(lambda r: r.fit.distribution, numeric=False))

    def __iter__(self):
        return iter((self.statistic, self.pvalue))

    def __repr__(self):
        return (f"BootstrapKstestResult(statistic={self.statistic!r}, pvalue={self.pvalue!r}, "
                f"standard_error={self.standard_error!r}, fit_spec={self.fit_spec!r})")


def _whole_number(value, name):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    return int(value)


def bootstrap_kstest(x, family, replicates=10000, seed=1, workers=-1, *, axis=0):
    """The KS test of x against the member of `family` fitted to it by maximum likelihood, with
    the p-value of the parametric bootstrap (the exact p-value of a fixed F is not valid for a
    fitted one). Replicate b draws from a generator seeded by (seed, b): the result does not
    depend on `workers` (0 or negative: every CPU the process may use).

    x with more than one dimension is a batch, as in ks_1samp: one test per slice along
    `axis` (axis=None flattens), each with the same seed.

    The families with fittable=True in bandcore.families(): FITTABLE; and 'round:H:FAMILY' for
    a continuous one of them but uniform, recorded to steps of H, fitted on the likelihood of
    the grid's cells."""
    x = np.asarray(x, dtype=float)
    if axis is None or x.ndim <= 1:
        x = x.ravel()
    # C's int and uint64_t; the range of replicates is the library's to check.
    replicates = min(max(_whole_number(replicates, "replicates"), -1), 2**31 - 1)
    seed = _whole_number(seed, "seed")
    if not 0 <= seed < 2**64:
        raise ValueError(f"seed must be a whole number in [0, 2^64), not {seed!r}")
    threads = workers_argument(workers)
    if x.ndim == 1:
        return BootstrapKstestResult(_core.bootstrap_ks_test(np.ascontiguousarray(x), str(family), replicates, seed,
                                                             threads))
    x = np.moveaxis(x, axis, -1)
    rows = x.reshape(-1, x.shape[-1])
    results = [_core.bootstrap_ks_test(np.ascontiguousarray(row), str(family), replicates, seed, threads)
               for row in rows]
    return BootstrapKstestResult(results, x.shape[:-1])


def _fittable():
    return ", ".join(f"'{f.name}:{','.join(f.parameters[:f.fixed_parameters])}'" if f.fixed_parameters
                     else f"'{f.name}'" for f in _core.families() if f.fittable)


bootstrap_kstest.__doc__ = bootstrap_kstest.__doc__.replace("FITTABLE", _fittable())


def fit_distribution(x, family):
    """(spec, parameters, bandcore.Distribution) of the maximum-likelihood fit of `family` to x."""
    fit = _core.fit_distribution(str(family), np.ascontiguousarray(np.asarray(x, dtype=float).ravel()))
    return fit.spec, fit.parameters, fit.distribution
