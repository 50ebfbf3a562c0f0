"""Turns what a user passes as `cdf` into the bandcore.Distribution the engine tests against.

A continuous F is tested through the probability integral transform: D_n of x against F is
D_n of F(x) against the uniform distribution on [0, 1] (F is continuous, so F_n(x) - F(x)
takes the same values on both scales). That keeps scipy's own, vectorised cdf in charge of F
and the C++ threads free of Python calls. A discrete scipy distribution becomes a step
function tabulated from its support: atoms where the pmf is positive, F from scipy's cdf
there, listed over the library's range for a law on the whole numbers (integer_support:
until less than 1e-18 is left in either tail, as it lists its own Poisson or binomial F; the
whole numbers of its support beyond that are atoms too). A bandcore.Distribution is used as it
is. A frozen distribution's bound cdf (stats.poisson(4).cdf) is that distribution. Any other
callable is tested as a continuous F unless the library's jump rule finds that it jumps at the
sample's values (for_sample): it is then the step function on the whole numbers it is, or the
call stops, saying how to pass a discrete F."""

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
        # (low, high) of a continuous scipy F, where the support is checked on the sample's scale.
        self.support = tuple(float(v) for v in frozen.support()) if transform is not None and frozen else None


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
        first, last = _core.integer_support(lowest, highest, float(frozen.median()), lambda k: float(frozen.cdf(k)),
                                            lambda k: float(frozen.sf(k)), f"scipy's {generator.name}")
        values = np.maximum.accumulate(np.minimum(frozen.cdf(np.arange(first, last + 1, dtype=float)), 1.0))
        if not np.isfinite(values).all():
            raise ValueError(f"scipy's {generator.name}: its cdf is not a number with these parameters")
        values[-1] = 1.0  # what is left beyond the last number is below 1e-18
        return _core.Distribution.on_whole_numbers(first, values, lowest, highest)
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


def resolve(cdf, args=()):
    """The Hypothesis for a scipy name, a scipy distribution (frozen or not), a bandcore spec
    string ('poisson:3'), a bandcore.Distribution, or a callable continuous cdf (as scipy)."""
    args = tuple(args) if args is not None else ()
    if isinstance(cdf, _core.Distribution):
        if args:
            raise ValueError("args are not used with a bandcore.Distribution")
        return Hypothesis(cdf, continuous=cdf.is_continuous)
    if isinstance(cdf, str) and ":" in cdf:
        return resolve(_core.Distribution.parse(cdf), args)
    frozen = _freeze(cdf, args)
    if _is_discrete_scipy(frozen) or _is_continuous_scipy(frozen):
        _check_scalar_parameters(frozen)
        _check_parameters(frozen)
    if _is_discrete_scipy(frozen):
        return Hypothesis(discrete_table(frozen), frozen=frozen)
    if _is_continuous_scipy(frozen):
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
