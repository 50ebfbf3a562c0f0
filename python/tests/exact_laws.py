"""The exact law of the KS statistic for a purely discrete F, by enumerating every count of n
samples on the atoms, in fractions. For a purely discrete F the left limit at an atom is F at
the atom before, so with S_j and F_j the cumulative counts and probabilities (both 0 left of
the first atom)
    D_n  = max_j |S_j/n - F_j|,
    D_n+ = max(0, max_j (S_j/n - F_j)),   D_n- = max(0, max_j (F_j - S_j/n))."""

import itertools
import math
from fractions import Fraction


def statistic_of(gaps, alternative):
    """The statistic of the gaps S_j/n - F_j."""
    if alternative == "two-sided":
        return max(abs(g) for g in gaps)
    return max([Fraction(0)] + (gaps if alternative == "greater" else [-g for g in gaps]))


def enumerate_law(n, probabilities, alternative="two-sided"):
    """{statistic: probability} exactly."""
    k = len(probabilities)
    cumulative = list(itertools.accumulate(probabilities))
    law = {}
    for cuts in itertools.combinations_with_replacement(range(n + 1), k - 1):
        counts = [b - a for a, b in zip((0,) + cuts, cuts + (n,))]
        weight = Fraction(math.factorial(n))
        for c, p in zip(counts, probabilities):
            weight *= p**c / math.factorial(c)
        gaps = [Fraction(s, n) - f for s, f in zip(itertools.accumulate(counts), cumulative)]
        d = statistic_of(gaps, alternative)
        law[d] = law.get(d, 0) + weight
    return law


def tail(law, d):
    """P(statistic >= d)."""
    return sum(p for v, p in law.items() if v >= d)
