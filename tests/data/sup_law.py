"""The exact law of a sup statistic (hc, bj, rbj, renyi, renyi-upper) for a continuous F, in
80-digit arithmetic and from the definitions alone: each count's band end by bisection on the
local value psi(k/n, u) >= c, the tail P(T >= c) as 1 minus the probability that n uniforms
stay inside, the count's law carried from end to end (binomial moves of the points still
above). Shares nothing with the library's band construction or its engine. Imported by
make_conformance.py; run on its own it prints the law truths of tests/statistics/test_sup_statistics.cpp:

    python3 tests/data/sup_law.py

Needs mpmath (Debian python3-mpmath)."""

import sys
from fractions import Fraction

import mpmath

DIGITS = 80


def mp(x):
    """A double or a rational, exactly (to 80 digits); an mpf as it is."""
    if isinstance(x, mpmath.mpf):
        return x
    x = Fraction(x)
    return mpmath.mpf(x.numerator) / x.denominator


def divergence(x, y):
    """K(x, y) = x log(x / y) + (1 - x) log((1 - x) / (1 - y)), 0 log 0 = 0."""
    total = mpmath.mpf(0)
    if x > 0:
        total += x * mpmath.log(x / y)
    if x < 1:
        total += (1 - x) * mpmath.log((1 - x) / (1 - y))
    return total


def psi(statistic, n, k, u, upper):
    """The local value at F_n = k / n and F = u (u an mpf), upper side: F_n above F."""
    v = mp(Fraction(k, n))
    over = v - u if upper else u - v
    if statistic == "hc":
        return mpmath.sqrt(n) * over / mpmath.sqrt(u * (1 - u))
    if statistic == "renyi":
        return over / u
    if statistic == "renyi-upper":
        return over / (1 - u)
    if over <= 0:
        return mpmath.mpf(0)
    if statistic == "bj":
        return mpmath.inf if (u == 0 or u == 1) else divergence(v, u)
    # rbj: F_n within [1/n, 1 - 1/n] (Jager and Wellner's sup over X_(1) <= x < X_(n) for a continuous F)
    w = mp(Fraction(min(k, n - 1), n)) if upper else mp(Fraction(max(k, 1), n))
    return divergence(u, w) if (w > u if upper else w < u) else mpmath.mpf(0)


def end(statistic, n, k, c, a, b, upper):
    """Upper side: the largest u in [a, b] with psi >= c (psi falls with u); lower side: the
    smallest (psi rises). None where no u qualifies."""
    f = lambda u: psi(statistic, n, k, u, upper) >= c
    inner, outer = (a, b) if upper else (b, a)
    if not f(inner):
        return None
    if f(outer):
        return outer
    for _ in range(300):
        middle = (inner + outer) / 2
        if f(middle):
            inner = middle
        else:
            outer = middle
    return inner


def tail(statistic, n, c, side, a=0, b=1):
    """P(T >= c) for n samples from a continuous F, the range a <= F <= b (doubles or rationals)."""
    with mpmath.workdps(DIGITS):
        return +_tail(statistic, n, mp(c), side, mp(a), mp(b))


def _tail(statistic, n, c, side, a, b):
    constraints = []  # (u, kind, count): upper: N(u) <= count - 1; lower: N(u) >= count + 1
    for k in range(n + 1):
        if side in ("greater", "two-sided"):
            u = end(statistic, n, k, c, a, b, True)
            if u is not None:
                if k == 0:
                    return mpmath.mpf(1)
                constraints.append((u, 0, k))
        if side in ("less", "two-sided"):
            u = end(statistic, n, k, c, a, b, False)
            if u is not None:
                if k == n:
                    return mpmath.mpf(1)
                constraints.append((u, 1, k))
    constraints.sort()
    law = [mpmath.mpf(0)] * (n + 1)  # law[j] = P(N(t) = j, inside so far)
    law[0] = mpmath.mpf(1)
    t = mpmath.mpf(0)
    for u, kind, k in constraints:
        if u > t:
            p = (u - t) / (1 - t)
            moved = [mpmath.mpf(0)] * (n + 1)
            for j, weight in enumerate(law):
                if weight:
                    for m in range(n - j + 1):
                        moved[j + m] += weight * mpmath.binomial(n - j, m) * p ** m * (1 - p) ** (n - j - m)
            law, t = moved, u
        for j in range(n + 1):
            if (kind == 0 and j > k - 1) or (kind == 1 and j < k + 1):
                law[j] = mpmath.mpf(0)
    return 1 - mpmath.fsum(law)


# The law values the C++ tests hold the library to: (statistic, n, c, side, range or None).
LAW_CASES = [
    ("bj", 100, "0.3", "greater", None),
    ("bj", 100, "0.3", "less", None),
    ("bj", 5, "13.9543359015", "less", None),
    ("bj", 30, "0.980825906762", "less", None),
    ("bj", 30, "0.980825906762", "two-sided", None),
    ("rbj", 5, "1.60943748826", "less", None),
    ("rbj", 5, "1.60943748826", "greater", None),
    ("rbj", 10, "2.3021", "less", None),
    ("rbj", 10, "2.3021", "greater", None),
    ("renyi", 30, "1.0", "two-sided", (1 / 30, 1)),
    ("hc", 40, "5.5", "less", (1 / 40, 0.5)),
    ("hc", 40, "5.5", "greater", (0.5, 0.975)),
    ("renyi", 20, "40", "greater", (1e-3, 1)),
    ("renyi-upper", 20, "40", "less", (0, 1 - 1e-3)),
]

if __name__ == "__main__":
    for statistic, n, c, side, range_ in LAW_CASES:
        a, b = range_ if range_ else (0, 1)
        p = tail(statistic, n, float(c), side, a, b)
        sys.stdout.write(f"{statistic} {n} {c} {side} {range_}: {float(p)!r}\n")
