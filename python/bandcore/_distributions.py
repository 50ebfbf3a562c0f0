"""Turns what a user passes as `cdf` into the bandcore.Distribution the engine tests against.

A continuous F is tested through the probability integral transform: D_n of x against F is
D_n of F(x) against the uniform distribution on [0, 1] (F is continuous, so F_n(x) - F(x)
takes the same values on both scales). That keeps scipy's own, vectorised cdf in charge of F
and the C++ threads free of Python calls. A discrete scipy distribution becomes a step
function tabulated from its support: atoms where the pmf is positive, F from scipy's cdf
there, listed over the library's range for a law on the whole numbers (integer_support:
until less than 1e-18 is left in either tail, as it lists its own Poisson or binomial F). A
bandcore.Distribution is used as it is."""

import numpy as np
from scipy import stats

from . import _core

UNIFORM = _core.Distribution.parse("uniform:0,1")


class Hypothesis:
    """F as the engine sees it: `distribution`, and `transform` mapping a sample onto the
    scale of `distribution` (F itself for a continuous F, None for the identity)."""

    def __init__(self, distribution, transform=None, continuous=False, frozen=None):
        self.distribution = distribution
        self.transform = transform
        self.continuous = continuous
        self.frozen = frozen  # the frozen scipy distribution, if F is one
        # (low, high) of a continuous scipy F, where the support is checked on the sample's scale.
        self.support = tuple(float(v) for v in frozen.support()) if transform is not None and frozen else None


def _is_discrete_scipy(frozen):
    return isinstance(getattr(frozen, "dist", None), stats.rv_discrete)


def _is_continuous_scipy(frozen):
    return isinstance(getattr(frozen, "dist", None), stats.rv_continuous)


def _freeze(cdf, args):
    """A frozen scipy distribution from a name, a (not frozen) scipy distribution or a frozen one."""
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
        # sf a few hundred times); the library refuses more than max_support_points.
        low, high = frozen.support()
        unbounded = _core.unbounded_support
        first, last = _core.integer_support(int(low) if np.isfinite(low) else -unbounded,
                                            int(high) if np.isfinite(high) else unbounded,
                                            float(frozen.median()), lambda k: float(frozen.cdf(k)),
                                            lambda k: float(frozen.sf(k)), f"scipy's {generator.name}")
        atoms = np.arange(first, last + 1, dtype=float)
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
    if _is_discrete_scipy(frozen):
        return Hypothesis(discrete_table(frozen), frozen=frozen)
    if _is_continuous_scipy(frozen):
        return Hypothesis(UNIFORM, transform=frozen.cdf, continuous=True, frozen=frozen)
    if callable(getattr(frozen, "cdf", None)):
        raise TypeError("cdf has a .cdf method but is not a scipy distribution; pass its cdf function "
                        "(taken as continuous) or a bandcore.Distribution")
    if callable(frozen):
        return Hypothesis(UNIFORM, transform=lambda x: np.asarray(frozen(x, *args), dtype=float), continuous=True)
    raise TypeError(f"cdf must be a scipy.stats distribution or its name, a bandcore.Distribution, or a callable "
                    f"continuous CDF, not {type(cdf).__name__}")
