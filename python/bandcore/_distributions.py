"""Turns what a user passes as `cdf` into the bandcore.Distribution the engine tests against.

A continuous scipy distribution whose law is a family of the library (norm, expon, gamma, ...
with the parameters of library_text) is that family, evaluated by the library as its own text
('normal:0,1') is. Any other continuous F is tested through the probability integral
transform: D_n of x against F is D_n of F(x) against the uniform distribution on [0, 1] (F is
continuous, so F_n(x) - F(x) takes the same values on both scales). That keeps scipy's own,
vectorised cdf in charge of F and the C++ threads free of Python calls. A discrete scipy distribution becomes a step
function tabulated from its support: atoms where the pmf is positive, F from scipy's cdf
there, listed over the library's range for a law on the whole numbers (integer_support:
until less than 1e-18 is left in either tail, as it lists its own Poisson or binomial F; the
whole numbers of its support beyond that are atoms too). A bandcore.Distribution is used as it
is. A frozen distribution's bound cdf (stats.poisson(4).cdf) is that distribution. Any other
callable is tested as a continuous F unless the library's jump rule finds that it jumps at the
sample's values (for_sample): it is then the step function on the whole numbers it is, or the
call stops, saying how to pass a discrete F."""

import math

import numpy as np
from scipy import stats

from . import _core

UNIFORM = _core.Distribution.parse("uniform:0,1")


class Hypothesis:
    """F as the engine sees it: `distribution`, and `transform` mapping a sample onto the
    scale of `distribution` (F itself for a continuous F, None for the identity)."""

    def __init__(self, distribution, transform=None, continuous=False, frozen=None, code=None):
        self.distribution = distribution
        self.code = code  # a callable of the user's, F as code, checked for jumps at the sample
        self.transform = transform
        self.continuous = continuous
        self.frozen = frozen  # the frozen scipy distribution, if F is one
        # (low, high) of a continuous scipy F, where the support is checked on the sample's scale
        # (by its own support: far in the tails F rounds to 0 or 1, which is not outside it).
        self.support = tuple(float(v) for v in frozen.support()) if continuous and frozen else None


def _is_discrete_scipy(frozen):
    return isinstance(getattr(frozen, "dist", None), stats.rv_discrete)


def _is_continuous_scipy(frozen):
    return isinstance(getattr(frozen, "dist", None), stats.rv_continuous)


def _bound_distribution(cdf):
    """The scipy distribution whose cdf method this is (stats.poisson(4).cdf, stats.poisson.cdf), or None."""
    owner = getattr(cdf, "__self__", None)
    if getattr(cdf, "__name__", None) != "cdf" or owner is None:
        return None
    if isinstance(owner, (stats.rv_continuous, stats.rv_discrete)) or _is_discrete_scipy(owner) or \
            _is_continuous_scipy(owner):
        return owner
    return None


def _freeze(cdf, args):
    """A frozen scipy distribution from a name, a (not frozen) scipy distribution or a frozen one."""
    bound = _bound_distribution(cdf)
    if bound is not None:
        if args and not isinstance(bound, (stats.rv_continuous, stats.rv_discrete)):
            raise ValueError("args are not used with the cdf of a frozen scipy distribution")
        cdf = bound
    if args and (_is_discrete_scipy(cdf) or _is_continuous_scipy(cdf)):
        # The frozen distribution's own parameters were tested, the args silently dropped.
        raise ValueError(f"args are not used with a frozen scipy distribution (it has its parameters): pass "
                         f"stats.{cdf.dist.name}(*args), or '{cdf.dist.name}' with args")
    if isinstance(cdf, str):
        generator = getattr(stats, cdf, None)
        if not isinstance(generator, (stats.rv_continuous, stats.rv_discrete)):
            raise ValueError(f"'{cdf}' is not the name of a scipy.stats distribution "
                             "(nor a bandcore spec such as 'poisson:3')")
        return generator(*args)
    if isinstance(cdf, (stats.rv_continuous, stats.rv_discrete)):
        return cdf(*args)
    return cdf


def discrete_table(frozen):
    """bandcore.Distribution of a frozen discrete scipy distribution, tabulated on its support."""
    generator = frozen.dist
    shapes, loc, _ = generator._parse_args(*frozen.args, **frozen.kwds)
    if np.isfinite(loc) and not float(loc).is_integer():
        # scipy's atoms are k + loc: a loc that is not whole (poisson(3, loc=0.5)) moves them
        # off the whole numbers, where a table on them tested another law; and scipy's pmf and
        # cdf there take floor(x - loc), which rounding may put at k - 1 (binom at 3.1 with loc
        # 0.1). The law with loc 0 is tabulated and its atoms moved.
        jumps = discrete_table(generator(*shapes)).jumps
        atoms = jumps[:, 0] + float(loc)
        if np.unique(atoms).size != atoms.size:
            raise ValueError(f"scipy's {generator.name}: its atoms k + loc (loc = {float(loc)!r}) are not "
                             "distinct doubles")
        return _core.Distribution.step_function(atoms, jumps[:, 2])
    if hasattr(generator, "xk"):  # rv_discrete(values=(xk, pk)): the atoms are given
        _, loc, _ = generator._parse_args(*frozen.args, **frozen.kwds)
        atoms = np.asarray(generator.xk, dtype=float) + loc
    elif np.isfinite(frozen.support()).all() and frozen.support()[1] - frozen.support()[0] < _core.max_support_points:
        # A finite support is listed whole: an atom too small to move F (binom(10, 0.004) at 9)
        # is still an atom, which the library keeps with F(x-) = F(x).
        low, high = frozen.support()
        atoms = np.arange(low, high + 1, dtype=float)
    else:
        # The range is the library's, searched as for its own families (scipy's scalar cdf and
        # sf a few hundred times); the library refuses more than max_support_points. The whole
        # numbers of the support beyond it are atoms of the library's law too.
        low, high = frozen.support()
        if np.isnan(low) or np.isnan(high):
            raise ValueError(f"scipy's {generator.name}: invalid parameters {frozen.args} {frozen.kwds}"
                             " (its support is undefined)")
        unbounded = _core.unbounded_support
        lowest = int(low) if np.isfinite(low) else -unbounded
        highest = int(high) if np.isfinite(high) else unbounded
        return _core.tabulated_whole_number_law(lowest, highest, float(frozen.median()), frozen.cdf, frozen.sf,
                                                f"scipy's {generator.name}")
    pmf = frozen.pmf(atoms)
    values = np.minimum(frozen.cdf(atoms), 1.0)
    # The atoms are where the pmf is positive. Where F does not rise at one in double precision
    # (a far tail near 1) the library keeps it as an atom all the same; the running maximum
    # only undoes scipy's rounding where its cdf would step down.
    keep = (pmf > 0) & np.isfinite(values)
    atoms, values = atoms[keep], np.maximum.accumulate(values[keep])
    if atoms.size == 0:
        raise ValueError("the discrete distribution has no atom with positive probability")
    values[-1] = 1.0  # what is left beyond the last atom is below 1e-18
    return _core.Distribution.step_function(atoms, values)


def _check_scalar_parameters(frozen):
    """One F for every sample: parameters given as arrays (one per row of a batch) would be
    broadcast against the sample's values, not matched to its rows."""
    values = list(frozen.args) + list(frozen.kwds.values())
    if any(np.ndim(v) > 0 for v in values):
        raise ValueError("the parameters (args) must be scalars: one F is tested against every sample of a "
                         "batch; for parameters per sample, test each on its own, e.g. "
                         "[ks_1samp(row, 'norm', args=(m, s)) for row, m, s in zip(x, means, sds)]")


def _check_parameters(frozen):
    """A frozen scipy distribution with parameters outside its domain (its support is then NaN) is
    refused naming the fault: scipy's own cdf would give NaN, and a search of its tail would fail."""
    low, high = frozen.support()
    if not (np.isnan(low) or np.isnan(high)):
        return
    generator = frozen.dist
    shapes, loc, scale = generator._parse_args(*frozen.args, **frozen.kwds)
    if not scale > 0:
        raise ValueError(f"scipy's {generator.name}: the scale must be positive, not {scale!r}")
    names = [name.strip() for name in (generator.shapes or "").split(",") if name.strip()]
    given = ", ".join(f"{name} = {value!r}" for name, value in zip(names, shapes))
    raise ValueError(f"scipy's {generator.name}: the parameters {given} lie outside its domain"
                     + (" (the rate mu must be positive)" if generator.name == "poisson" else ""))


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


def library_text(frozen):
    """The library's text ('normal:0.0,1.0') of a frozen continuous scipy distribution whose law is
    one of its families, or None."""
    name = frozen.dist.name
    if name not in _SCIPY_FAMILIES:
        return None
    try:
        shapes, loc, scale = frozen.dist._parse_args(*frozen.args, **frozen.kwds)
        family, parameters = _SCIPY_FAMILIES[name]
        values = parameters([float(v) for v in shapes], float(loc), float(scale))
    except (TypeError, ValueError, ZeroDivisionError):
        return None  # scipy's own call reports what is wrong with its arguments
    if values is None or not all(np.isfinite(values)):
        return None
    return f"{family}:{','.join(repr(float(v)) for v in values)}"


# Resolved hypotheses by what names F: a scipy name or the library's text with its args, a scipy
# distribution with its args, or a frozen one (by identity, held weakly). Freezing a scipy
# distribution builds its docstrings (most of a small call's time) and tabulating a discrete one
# calls scipy hundreds of times: each is done once.
_CACHE_SIZE = 256
_by_key = {}
_by_frozen = {}  # id -> (the frozen distribution, held so that its id stays its own; its Hypothesis)


def resolve(cdf, args=()):
    """The Hypothesis for a scipy name, a scipy distribution (frozen or not), the library's text
    of one ('poisson:3'), a bandcore.Distribution, or a callable continuous cdf (as scipy);
    resolved once for each name or scipy distribution (resolve_uncached does the work)."""
    args = tuple(args) if args is not None else ()
    key = None
    if isinstance(cdf, (str, stats.rv_continuous, stats.rv_discrete)):
        key = (cdf, args)
        try:
            return _by_key[key]
        except TypeError:  # an argument that cannot be a key (an array): no cache
            key = None
        except KeyError:
            pass
    elif isinstance(getattr(cdf, "dist", None), (stats.rv_continuous, stats.rv_discrete)) and not args:
        found = _by_frozen.get(id(cdf))
        if found is not None and found[0] is cdf:
            return found[1]
        hypothesis = resolve_uncached(cdf, args)
        if len(_by_frozen) >= _CACHE_SIZE:
            _by_frozen.clear()
        _by_frozen[id(cdf)] = (cdf, hypothesis)
        return hypothesis
    hypothesis = resolve_uncached(cdf, args)
    if key is not None:
        if len(_by_key) >= _CACHE_SIZE:
            _by_key.clear()
        _by_key[key] = hypothesis
    return hypothesis


def resolve_uncached(cdf, args=(), library_families=True):
    """resolve without the cache. A continuous scipy distribution whose law is a library family
    (norm, expon, gamma, ...; see library_text) is that family, evaluated by the library as
    'normal:0,1' is; library_families=False keeps it on scipy's cdf (the transform), the plain
    path kept as a reference."""
    args = tuple(args) if args is not None else ()
    if isinstance(cdf, _core.Distribution):
        if args:
            raise ValueError("args are not used with a bandcore.Distribution")
        return Hypothesis(cdf, continuous=cdf.is_continuous)
    if isinstance(cdf, str) and ":" in cdf:
        return resolve_uncached(_core.Distribution.parse(cdf), args)
    frozen = _freeze(cdf, args)
    if _is_discrete_scipy(frozen) or _is_continuous_scipy(frozen):
        _check_scalar_parameters(frozen)
        _check_parameters(frozen)
    if _is_discrete_scipy(frozen):
        return Hypothesis(discrete_table(frozen), frozen=frozen)
    if _is_continuous_scipy(frozen):
        text = library_text(frozen) if library_families else None
        if text is not None:
            return Hypothesis(_core.Distribution.parse(text), continuous=True, frozen=frozen)
        return Hypothesis(UNIFORM, transform=frozen.cdf, continuous=True, frozen=frozen)
    if callable(getattr(frozen, "cdf", None)):
        raise TypeError("cdf has a .cdf method but is not a scipy distribution; pass its cdf function "
                        "(taken as continuous) or a bandcore.Distribution")
    if callable(frozen):
        def code(x):
            return np.asarray(frozen(x, *args), dtype=float)

        return Hypothesis(UNIFORM, transform=code, continuous=True, code=code)
    raise TypeError(f"cdf must be a scipy.stats distribution or its name, a bandcore.Distribution, or a callable "
                    f"continuous CDF, not {type(cdf).__name__}")


def transformed(hypothesis, rows):
    """F at the values of the (rows, n) sample, by the hypothesis's transform, checked by the library:
    one value for each sample value (a function of one number gives one for all), in [0, 1] and
    nondecreasing along the values."""
    values = np.asarray(hypothesis.transform(rows), dtype=float)
    _core.require_distribution_rows(rows, values)
    return np.ascontiguousarray(values.reshape(rows.shape))


# How to pass a discrete F, for the library's message on a callable that jumps.
HOW_TO_PASS_DISCRETE = ("pass a discrete F as a scipy distribution (stats.poisson(4) or 'poisson' with args), a "
                        "bandcore spec such as 'poisson:4', or bandcore.Distribution.step_function(atoms, cdf_values)")


def for_sample(hypothesis, rows):
    """The hypothesis to test the rows against: a callable of the user's that jumps at their values
    is the step function on the whole numbers it is (the library's rule), never a continuous F."""
    if hypothesis.code is None:
        return hypothesis
    values = np.ascontiguousarray(np.asarray(rows, dtype=float).ravel())
    stepped = _core.discrete_distribution_from_function(values, hypothesis.code, HOW_TO_PASS_DISCRETE)
    return hypothesis if stepped is None else Hypothesis(stepped)
