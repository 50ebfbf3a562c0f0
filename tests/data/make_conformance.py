"""Writes conformance.tsv: inputs and expected outputs of the KS law and test, computed once
from independent truths (closed forms, the Smirnov-Birnbaum-Tingey sum in 60-digit arithmetic,
exact enumeration of the multinomial counts in rationals, scipy's kstwo, and the values of a
double-double recursion on the exact steps i/n + d of narrow bands, written out below), which
the C++, Python and R suites all check their interface against.

    python3 tests/data/make_conformance.py > tests/data/conformance.tsv

Needs mpmath (Debian python3-mpmath); the suites only read the table."""

import math
import sys
from fractions import Fraction
from itertools import combinations

import mpmath

import sup_law

mpmath.mp.dps = 60


def compositions(n, k):
    """Every (c_1, ..., c_k) of whole numbers >= 0 summing to n."""
    for bars in combinations(range(n + k - 1), k - 1):
        previous, counts = -1, []
        for b in bars:
            counts.append(b - previous - 1)
            previous = b
        counts.append(n + k - 1 - previous - 1)
        yield counts


def statistic(counts, F, n, alternative):
    """D_n, D_n+ or D_n- of a sample with these counts at the atoms (F at the atoms)."""
    best, below = Fraction(0), 0
    for c, f in zip(counts, F):
        below += c
        difference = Fraction(below, n) - f
        if alternative == "greater":
            best = max(best, difference)
        elif alternative == "less":
            best = max(best, -difference)
        else:
            best = max(best, abs(difference))
    return best


def exact_law(n, weights, alternative):
    """{value: probability} of the statistic for n draws on atoms with integer weights."""
    W = sum(weights)
    F, total = [], 0
    for w in weights:
        total += w
        F.append(Fraction(total, W))
    law = {}
    for counts in compositions(n, len(weights)):
        p = Fraction(math.factorial(n))
        for c, w in zip(counts, weights):
            p *= Fraction(w, W) ** c / math.factorial(c)
        if p:
            v = statistic(counts, F, n, alternative)
            law[v] = law.get(v, 0) + p
    return dict(sorted(law.items()))


def tail(law, d):
    return sum(p for v, p in law.items() if v >= d)


def attained_isf(law, q):
    return min(v for v in law if tail(law, v) <= q)


def infimum_isf(law, q):
    first = attained_isf(law, q)
    below = [v for v in law if v < first]
    return max(below) if below else Fraction(0)


def log_smirnov(n, d):
    """log P(D_n+ >= d), continuous F, by the Birnbaum-Tingey sum in 60 digits."""
    d = mpmath.mpf(d)
    total = mpmath.mpf(0)
    for j in range(int(mpmath.floor(n * (1 - d))) + 1):
        rest = 1 - d - mpmath.mpf(j) / n
        if rest > 0:
            total += mpmath.binomial(n, j) * rest ** (n - j) * (d + mpmath.mpf(j) / n) ** (j - 1)
    return mpmath.log(d * total)


rows = []


def row(function, n, distribution, alternative, argument, expected, tolerance, source):
    rows.append((function, str(n), distribution, alternative, argument, repr(float(expected)), repr(tolerance), source))


U = "uniform:0,1"
# Continuous F: closed forms.
row("sf", 1, U, "two-sided", "0.8", 0.4, 1e-14, "P(D_1 >= d) = 2 (1 - d) for d >= 1/2")
row("cdf", 1, U, "two-sided", "0.8", 0.6, 1e-14, "1 - 2 (1 - d)")
row("isf", 1, U, "two-sided", "0.2", 0.9, 1e-14, "1 - q/2")
row("quantile", 1, U, "two-sided", "0.5", 0.75, 1e-14, "1 - (1 - p)/2")
row("sf", 5, "normal:0,1", "greater", "0.9", 0.1 ** 5, 1e-12, "P(D_n+ >= d) = (1 - d)^n for d > 1 - 1/n")
row("log_sf", 1000, U, "two-sided", "0.9995", math.log(2) + 1000 * math.log1p(-0.9995), 1e-13,
    "log 2 + n log(1 - d) for d > 1 - 1/n")
row("log_sf", 1000, U, "two-sided", "0.7", math.log(2) + float(log_smirnov(1000, "0.7")), 1e-13,
    "log 2 + log P(D_n+ >= d), Birnbaum-Tingey sum in 60 digits (exact for d >= 1/2)")
row("log_sf", 200, U, "less", "0.6", float(log_smirnov(200, "0.6")), 1e-13, "Birnbaum-Tingey sum in 60 digits")
row("isf", 20, U, "two-sided", "0.05", 0.2940753144343289, 1e-10, "scipy.stats.kstwo.isf(0.05, 20)")
row("isf", 100, U, "greater", "0.001", 0.18368314617769535, 1e-10, "scipy.stats.ksone.isf(0.001, 100)")

# Discrete F with probabilities exact in binary: exact enumeration in rationals.
for n, spec, weights, alternative in [(6, "binomial:3,0.5", [1, 3, 3, 1], "two-sided"),
                                      (25, "binomial:3,0.5", [1, 3, 3, 1], "two-sided"),
                                      (8, "discrete-uniform:1,4", [1, 1, 1, 1], "greater"),
                                      (8, "discrete-uniform:1,4", [1, 1, 1, 1], "less"),
                                      (10, "bernoulli:0.5", [1, 1], "two-sided")]:
    law = exact_law(n, weights, alternative)
    source = f"exact law by enumeration of the multinomial counts (weights {weights})"
    values = list(law)
    for v in values[1:len(values):max(1, len(values) // 3)]:
        row("sf", n, spec, alternative, repr(float(v)), tail(law, v), 1e-12, source)
        row("cdf", n, spec, alternative, repr(float(v)), 1 - tail(law, v), 1e-12, source)
    for q in (0.05, 0.2):
        row("isf", n, spec, alternative, repr(q), attained_isf(law, q), 1e-12, source + "; attained")
        row("isf_infimum", n, spec, alternative, repr(q), infimum_isf(law, q), 1e-12, source + "; infimum")
    row("quantile", n, spec, alternative, "0.9", attained_isf(law, Fraction(1, 10)), 1e-12, source + "; attained")
row("sf", 25, "binomial:3,0.5", "two-sided", "0.2", tail(exact_law(25, [1, 3, 3, 1], "two-sided"), Fraction(1, 5)),
    1e-13, "exact law by enumeration")

# Off the range of the statistic (D_n, D_n+, D_n- lie in [0, 1]; D_0 = 0): exact 0 and 1, as
# R's pks(-0.1, 10) = 0 and pks(1.5, 10) = 1 and scipy's kstwo.sf(-0.1, 10) = 1.
for function, n, family, alternative, argument, expected in [
        ("sf", 10, U, "two-sided", "-0.1", 1), ("cdf", 10, U, "two-sided", "-0.1", 0),
        ("log_sf", 10, U, "two-sided", "-0.1", 0), ("sf", 10, "poisson:3", "less", "-2.5", 1),
        ("cdf", 10, "poisson:3", "greater", "-0.1", 0), ("sf", 10, U, "two-sided", "1.5", 0),
        ("cdf", 10, "poisson:3", "two-sided", "1.5", 1), ("sf", 0, U, "two-sided", "0", 1),
        ("cdf", 0, U, "two-sided", "0.5", 1)]:
    row(function, n, family, alternative, argument, expected, 0.0, "the statistic lies in [0, 1] (D_0 = 0)")
# Narrow continuous bands, whose tiny probabilities sum the rounding of 2n gaps of about 1/n,
# and a discrete step near 1: truths from the steps' exact definitions at the double d.
d = mpmath.mpf(1 / 140)  # the double nearest 1/140 lies below it
row("cdf", 140, U, "two-sided", repr(1 / 140), mpmath.factorial(140) * (2 * d - mpmath.mpf(1) / 140) ** 140, 1e-13,
    "n! (2d - 1/n)^n for 1/(2n) <= d <= 1/n")
exact_steps = "double-double recursion on the exact steps i/n + d, (i+1)/n - d (precision_report --exact)"
for n, d_text, value in [(5000, "0.004073636112496522", 3.81134221427654837e-06),
                         (100001, "0.0003162261848898663", 2.35008915128389342e-52),
                         (100000, "0.0005808785733563707", 2.21236052547832008e-15)]:
    row("cdf", n, U, "two-sided", d_text, value, 1e-13, exact_steps)
poisson_tail = mpmath.mpf(1) - sum(mpmath.exp(-2) * mpmath.mpf(2) ** k / mpmath.factorial(k) for k in range(15))
row("sf", 5, "poisson:2", "less", "0.9999999834115365", poisson_tail ** 5, 1e-12,
    "P(X > 14)^5 in 60 digits: for d > 1 - 1/n, D_n- >= d when every sample exceeds the first atom with F >= d")

# The test of a sample: its statistic, and the exact tail there.
sample = [0, 1, 1, 2, 3, 3]
law = exact_law(6, [1, 3, 3, 1], "two-sided")
d = statistic([1, 2, 1, 2], [Fraction(1, 8), Fraction(1, 2), Fraction(7, 8), Fraction(1)], 6, "two-sided")
row("kstest_statistic", 6, "binomial:3,0.5", "two-sided", " ".join(map(str, sample)), d, 1e-14, "exact statistic")
row("kstest_pvalue", 6, "binomial:3,0.5", "two-sided", " ".join(map(str, sample)), tail(law, d), 1e-12,
    "exact law by enumeration")

# The rules every interface applies alike. A missing value is dropped (the default policy, omit):
# the p-value is that of the sample without it.
with_missing = [0, 1, "nan", 1, 2, 3, 3]
row("kstest_pvalue", 6, "binomial:3,0.5", "two-sided", " ".join(map(str, with_missing)), tail(law, d), 1e-12,
    "exact law by enumeration, the NaN dropped")
# A discrete F given as code (each interface's own function of the binomial(3, 1/2) CDF) is the
# step function it is, not a continuous F.
row("kstest_pvalue_as_function", 6, "binomial:3,0.5", "two-sided", " ".join(map(str, sample)), tail(law, d), 1e-12,
    "exact law by enumeration")
# Refusals, with the library's message (in `source`).
row("kstest_error", 4, "binomial:3,0.5", "two-sided", "0 1 inf 2", math.nan, 0,
    "the sample holds an infinite value, inf (value 3 of 4): infinite values are refused; remove them or mark them "
    "as missing (NaN or NA)")
row("kstest_error", 2, "poisson:-3", "two-sided", "1 2", math.nan, 0,
    "distribution poisson:lambda needs 0 < lambda <= 10^7")
row("kstest_error", 2, "normal:0,-1", "two-sided", "1 2", math.nan, 0, "distribution normal:mu,sigma needs sigma > 0")
# The names of the alternatives, one rule of every interface: scipy's abbreviations in any case
# and R's spelling give the laws and tests of the full names (the truths above).
row("sf", 5, "normal:0,1", "G", "0.9", 0.1 ** 5, 1e-12, "the name 'G' (greater): (1 - d)^n for d > 1 - 1/n")
row("sf", 1, U, "t", "0.8", 0.4, 1e-14, "the name 't' (two-sided): 2 (1 - d)")
row("log_sf", 200, U, "LESS", "0.6", float(log_smirnov(200, "0.6")), 1e-13, "the name 'LESS': Birnbaum-Tingey sum")
row("kstest_pvalue", 6, "binomial:3,0.5", "two.sided", " ".join(map(str, sample)), tail(law, d), 1e-12,
    "R's name two.sided: exact law by enumeration")
law_greater = exact_law(8, [1, 1, 1, 1], "greater")
row("sf", 8, "discrete-uniform:1,4", "Greater", "0.25", tail(law_greater, Fraction(1, 4)), 1e-12,
    "the name 'Greater': exact law by enumeration")
row("sf", 8, "discrete-uniform:1,4", "l", "0.25", tail(exact_law(8, [1, 1, 1, 1], "less"), Fraction(1, 4)), 1e-12,
    "the name 'l' (less): exact law by enumeration")

# The asymptotic laws (scipy's method='asymp', R's exact = FALSE), whatever F: Kolmogorov's
# 1 - K(z) = 1 - theta_4(0, exp(-2 z^2)) at z = sqrt(n) d for two-sided, exp(-2 n d^2) for one side.
for n, d in [(20, "0.1"), (20, "0.3"), (100, "0.05"), (1000, "0.06")]:
    z = mpmath.sqrt(n) * mpmath.mpf(d)
    row("asymptotic_sf", n, U, "two-sided", d, 1 - mpmath.jtheta(4, 0, mpmath.exp(-2 * z * z)), 1e-13,
        "Kolmogorov: 1 - theta_4(0, exp(-2 n d^2)) in 60 digits")
for n, d, side in [(20, "0.3", "greater"), (100, "0.05", "less")]:
    row("asymptotic_sf", n, U, side, d, mpmath.exp(-2 * n * mpmath.mpf(d) ** 2), 1e-14, "Smirnov: exp(-2 n d^2)")
# The sup statistics' test of the same sample: Berk-Jones M = sup K(F_n, F) and higher criticism
# over its default two-sided range 1/6 <= F <= 5/6 (where F takes the value 1/2 only), with the
# exact law by enumeration in 60 digits. Binomial(3, 1/2) is symmetric, so that
# K(x, y) = K(1 - x, 1 - y) makes ties in exact arithmetic (within 1e-40 here) that every
# interface must count as ties.


def mp(x):
    """A rational as a 60-digit number."""
    x = Fraction(x)
    return mpmath.mpf(x.numerator) / x.denominator


def divergence(x, y):
    x, y = mp(x), mp(y)
    total = mpmath.mpf(0)
    if x > 0:
        total += x * mpmath.log(x / y)
    if x < 1:
        total += (1 - x) * mpmath.log((1 - x) / (1 - y))
    return total


def sup_statistic(counts, F, n, name):
    """M or two-sided HC of a sample with these counts at the atoms: F_n and F meet at (0, 0) and
    at (cumulative count / n, F(atom)); HC's range holds the value 1/2 alone."""
    best, below = mpmath.mpf(0) if name == "bj" else None, 0
    for c, f in zip(counts, F):
        below += c
        v = Fraction(below, n)
        if name == "bj":
            best = max(best, divergence(v, f))
        elif f == Fraction(1, 2):
            best = abs(mpmath.sqrt(n) * (mp(v) - mp(f)) / mpmath.sqrt(mp(f) * (1 - mp(f))))
    return best


def sup_tail(n, weights, name, observed):
    W = sum(weights)
    F = [Fraction(sum(weights[:k + 1]), W) for k in range(len(weights))]
    total = Fraction(0)
    for counts in compositions(n, len(weights)):
        if sup_statistic(counts, F, n, name) >= observed - mpmath.mpf(10) ** -40:
            p = Fraction(math.factorial(n))
            for c, w in zip(counts, weights):
                p *= Fraction(w, W) ** c / math.factorial(c)
            total += p
    return total


for name, counts in (("bj", [1, 2, 1, 2]), ("hc", [1, 1, 2, 2])):
    F = [Fraction(1, 8), Fraction(1, 2), Fraction(7, 8), Fraction(1)]
    t = sup_statistic(counts, F, 6, name)
    values = " ".join(str(k) for k, c in enumerate(counts) for _ in range(c))
    row(f"suptest_statistic_{name}", 6, "binomial:3,0.5", "two-sided", values, float(t), 1e-14,
        "exact statistic, 60 digits")
    row(f"suptest_pvalue_{name}", 6, "binomial:3,0.5", "two-sided", values, sup_tail(6, [1, 3, 3, 1], name, t),
        1e-12, "exact law by enumeration, ties within 1e-40")

# The equal-local-levels statistic (Aldor-Noiman et al. 2013) of the same F: at each atom the
# binomial tails of the count, exact rationals, -log in 60 digits; two-sided -log(2 min(P(B <= k),
# P(B >= k))), greater -log P(B >= k); the points F = 0 and F = 1 give -log 2 (or 0). Its law by
# enumeration, ties within 1e-40.
def binomial_tails(n, k, f):
    """P(B <= k) and P(B >= k) for B ~ Binomial(n, f), f rational."""
    pmf = [math.comb(n, j) * f ** j * (1 - f) ** (n - j) for j in range(n + 1)]
    return sum(pmf[:k + 1]), sum(pmf[k:])


def ell_statistic(counts, F, n, alternative):
    best, below = -mpmath.log(2) if alternative == "two-sided" else mpmath.mpf(0), 0
    for c, f in zip(counts, F):
        below += c
        at_most, at_least = binomial_tails(n, below, f)
        if alternative == "two-sided":
            value = -mpmath.log(2 * mp(min(at_most, at_least)))
        else:
            value = -mpmath.log(mp(at_least))
        best = max(best, value)
    return best


def ell_tail(n, weights, alternative, observed):
    W = sum(weights)
    F = [Fraction(sum(weights[:k + 1]), W) for k in range(len(weights))]
    total = Fraction(0)
    for counts in compositions(n, len(weights)):
        if ell_statistic(counts, F, n, alternative) >= observed - mpmath.mpf(10) ** -40:
            p = Fraction(math.factorial(n))
            for c, w in zip(counts, weights):
                p *= Fraction(w, W) ** c / math.factorial(c)
            total += p
    return total


for alternative, counts in (("two-sided", [1, 2, 1, 2]), ("greater", [3, 1, 1, 1])):
    F = [Fraction(1, 8), Fraction(1, 2), Fraction(7, 8), Fraction(1)]
    t = ell_statistic(counts, F, 6, alternative)
    values = " ".join(str(k) for k, c in enumerate(counts) for _ in range(c))
    row("suptest_statistic_ell", 6, "binomial:3,0.5", alternative, values, float(t), 1e-14,
        "exact statistic, binomial tails in rationals, 60 digits")
    row("suptest_pvalue_ell", 6, "binomial:3,0.5", alternative, values, ell_tail(6, [1, 3, 3, 1], alternative, t),
        1e-12, "exact law by enumeration, ties within 1e-40")

# The band of pointwise binomial levels (ell_band) at K equally spaced points j / (K + 1): its
# exact level gamma (the largest with simultaneous coverage >= 1 - alpha) and the coverage
# there, in exact rationals: every value 2 P(B <= k), 2 P(B >= k) at which the coverage steps,
# the coverage of each band by the chain of the counts over the points. argument: "ALPHA K".
def chain_coverage(n, points, lower, upper):
    p = {0: Fraction(1)}
    previous = Fraction(0)
    for u, low, high in zip(points, lower, upper):
        step = (u - previous) / (1 - previous)
        nxt = {}
        for c, q in p.items():
            m = n - c
            for d in range(m + 1):
                if low <= c + d <= high:
                    nxt[c + d] = nxt.get(c + d, 0) + q * math.comb(m, d) * step ** d * (1 - step) ** (m - d)
        p, previous = nxt, u
    return sum(p.values())


def exact_ell_band(n, K, alpha):
    points = [Fraction(j, K + 1) for j in range(1, K + 1)]
    tails = [[binomial_tails(n, k, u) for k in range(n + 1)] for u in points]
    values = sorted({2 * t for row in tails for pair in row for t in pair if 2 * t <= 1} | {Fraction(1)})
    best = None
    for gamma in values:  # the coverage falls with gamma
        lower = [min(k for k in range(n + 1) if 2 * row[k][0] >= gamma) for row in tails]
        upper = [max(k for k in range(n + 1) if 2 * row[k][1] >= gamma) for row in tails]
        coverage = chain_coverage(n, points, lower, upper)
        if coverage >= 1 - Fraction(alpha):
            best = (gamma, coverage)
    return best


for n, K, alpha in ((6, 3, "0.1"), (10, 4, "0.05"), (9, 5, "0.2")):
    gamma, coverage = exact_ell_band(n, K, Fraction(alpha))
    row("ellband_gamma", n, "uniform:0,1", "two-sided", f"{alpha} {K}", gamma, 1e-13,
        "largest level with coverage >= 1 - alpha, exact rationals")
    row("ellband_coverage", n, "uniform:0,1", "two-sided", f"{alpha} {K}", coverage, 1e-13,
        "chain of the counts in exact rationals")

# Maximum-likelihood fits: the roots of the score equations in 60-digit arithmetic, of R's
# warpbreaks$breaks (counts, whole and positive). fit_i is the i-th parameter of the family.
WARPBREAKS = [26, 30, 54, 25, 70, 52, 51, 26, 67, 18, 21, 29, 17, 12, 18, 35, 30, 36, 36, 21, 24, 18, 10, 43, 28, 15, 26,
              27, 14, 29, 19, 29, 31, 41, 20, 44, 42, 26, 19, 16, 39, 28, 21, 39, 29, 20, 21, 24, 17, 13, 15, 15, 16, 28]


def score_roots():
    x = [mpmath.mpf(v) for v in WARPBREAKS]
    n = len(x)
    mean = sum(x) / n
    mean_log = sum(mpmath.log(v) for v in x) / n
    # Negative binomial (r, p): sum_i sum_{j < x_i} 1/(r + j) = n log(1 + mean / r), p = r / (r + mean).
    r = mpmath.findroot(lambda r: sum(sum(1 / (r + j) for j in range(int(v))) for v in x) - n * mpmath.log(1 + mean / r),
                        6.5)
    yield "negative-binomial", (r, r / (r + mean)), "score root: sum_i psi(x_i + r) - n psi(r) = n log(1 + mean/r)"
    # Gamma (shape, scale): log k - psi(k) = log(mean) - mean(log x), scale = mean / k.
    k = mpmath.findroot(lambda k: mpmath.log(k) - mpmath.digamma(k) - (mpmath.log(mean) - mean_log), 5)
    yield "gamma", (k, mean / k), "score root: log k - psi(k) = log(mean) - mean(log x)"
    # Weibull (shape, scale): sum x^k log x / sum x^k - 1/k = mean(log x), scale = mean(x^k)^(1/k).
    k = mpmath.findroot(lambda k: sum(v ** k * mpmath.log(v) for v in x) / sum(v ** k for v in x) - 1 / k - mean_log, 2)
    yield "weibull", (k, (sum(v ** k for v in x) / n) ** (1 / k)), "score root: sum x^k log x / sum x^k - 1/k = mean(log x)"
    sigma = mpmath.sqrt(sum((mpmath.log(v) - mean_log) ** 2 for v in x) / n)
    yield "lognormal", (mean_log, sigma), "closed form: mean and deviation of log x"


def rounded_normal_root(H):
    """(mu, sigma) of round:H:normal fitted to warpbreaks: the root of the two scores of the
    cells' likelihood, sum log(Phi(b) - Phi(a)) with a, b = (x -+ H/2 - mu) / sigma."""
    x = [mpmath.mpf(v) for v in WARPBREAKS]
    half = mpmath.mpf(H) / 2
    phi = mpmath.npdf

    def scores(mu, sigma):
        d_mu = d_sigma = 0
        for v in x:
            a, b = (v - half - mu) / sigma, (v + half - mu) / sigma
            cell = mpmath.ncdf(b) - mpmath.ncdf(a)
            d_mu += (phi(a) - phi(b)) / cell
            d_sigma += (a * phi(a) - b * phi(b)) / cell
        return d_mu, d_sigma

    n = len(x)
    mean = sum(x) / n
    return mpmath.findroot(scores, (mean, mpmath.sqrt(sum((v - mean) ** 2 for v in x) / n)))


for family, parameters, source in score_roots():
    for i, value in enumerate(parameters, start=1):
        row(f"fit_{i}", len(WARPBREAKS), family, "two-sided", " ".join(map(str, WARPBREAKS)), value, 1e-12, source)
# The rounded families' fits are a simplex search, to about 1e-7.
for i, value in enumerate(rounded_normal_root(1), start=1):
    row(f"fit_{i}", len(WARPBREAKS), "round:1:normal", "two-sided", " ".join(map(str, WARPBREAKS)), value, 1e-6,
        "root of the scores of the cells' likelihood, sum log(Phi(b) - Phi(a))")

# The sup statistics where F_n is measured near F = 1 and at their smallest attained values, as
# each interface's sup test sees them. Against exponential:1 a sample value x has
# 1 - F(x) = e^-x exactly; Berk-Jones's lower side M- = sup K(F_n, F) where F_n < F is largest
# just left of a value, K(0, F) = -log(1 - F), and for n = 1 P(-log(1 - U) >= c) = e^-c. The
# n = 5 sample's p-value is sup_law's law (band ends bisected in 80 digits from the definition,
# the count's law carried across them); its statistic by the definition in 80 digits.
E = "exponential:1"
row("suptest_statistic_bj", 1, E, "less", "50", 50, 1e-14, "K(0, F(50)) = -log(1 - F(50)) = 50")
row("suptest_pvalue_bj", 1, E, "less", "50", mpmath.exp(-50), 1e-13, "n = 1: P(-log(1 - U) >= 50) = e^-50")
row("suptest_pvalue_bj", 1, E, "two-sided", "50", 2 * mpmath.exp(-50), 1e-13,
    "n = 1: P(-log U >= 50) + P(-log(1 - U) >= 50) = 2 e^-50")


def bj_of_continuous_sample(x, side):
    """M+ or M- (or their larger) of a sample against exponential:1, in 80 digits."""
    with mpmath.workdps(sup_law.DIGITS):
        n, best = len(x), mpmath.mpf(0)
        for i, value in enumerate(sorted(x)):
            F = -mpmath.expm1(-sup_law.mp(value))
            if side != "greater":  # just left of the value: i of n at or below
                best = max(best, sup_law.psi("bj", n, i, F, False))
            if side != "less":  # at the value: i + 1 of n
                best = max(best, sup_law.psi("bj", n, i + 1, F, True))
        return best


for values, side in (("13.96 14.8 15.9 17.2 19.5", "less"), ("13.96 14.8 15.9 17.2 19.5", "two-sided")):
    t = bj_of_continuous_sample([float(v) for v in values.split()], side)
    row("suptest_statistic_bj", 5, E, side, values, t, 1e-14, "the statistic by its definition, 80 digits")
    row("suptest_pvalue_bj", 5, E, side, values, sup_law.tail("bj", 5, t, side), 1e-13,
        "band ends bisected in 80 digits, the count's law carried across them (sup_law.py)")


# Binomial(3, 0.35) at n = 25: the sample whose M+ is the smallest positive value M+ takes
# (K(F_n, F) with F_n within 1e-3 of F, where K's two logarithms cancel in double), with the
# exact law by enumeration (ties within 1e-40).
def smallest_positive_bj_sample(n, weights):
    W = sum(weights)
    F = [Fraction(sum(weights[:k + 1]), W) for k in range(len(weights))]
    best = None
    for counts in compositions(n, len(weights)):
        t = sup_statistic_greater(counts, F, n)
        if t > 0 and (best is None or t < best[0]):
            best = (t, counts)
    return best


def sup_statistic_greater(counts, F, n):
    best, below = mpmath.mpf(0), 0
    for c, f in zip(counts, F):
        below += c
        if Fraction(below, n) > f:
            best = max(best, divergence(Fraction(below, n), f))
    return best


def sup_tail_greater(n, weights, observed):
    W = sum(weights)
    F = [Fraction(sum(weights[:k + 1]), W) for k in range(len(weights))]
    total = Fraction(0)
    for counts in compositions(n, len(weights)):
        if sup_statistic_greater(counts, F, n) >= observed - mpmath.mpf(10) ** -40:
            p = Fraction(math.factorial(n))
            for c, w in zip(counts, weights):
                p *= Fraction(w, W) ** c / math.factorial(c)
            total += p
    return total


BINOMIAL_WEIGHTS = [13 ** 3, 3 * 13 ** 2 * 7, 3 * 13 * 7 ** 2, 7 ** 3]  # binomial:3,0.35 in 20ths
t, counts = smallest_positive_bj_sample(25, BINOMIAL_WEIGHTS)
values = " ".join(str(k) for k, c in enumerate(counts) for _ in range(c))
row("suptest_statistic_bj", 25, "binomial:3,0.35", "greater", values, t, 1e-13, "exact statistic, 60 digits")
row("suptest_pvalue_bj", 25, "binomial:3,0.35", "greater", values, sup_tail_greater(25, BINOMIAL_WEIGHTS, t), 1e-13,
    "exact law by enumeration, ties within 1e-40")

out = sys.stdout
out.write("# The KS law and test through each interface; written by tests/data/make_conformance.py.\n")
out.write("# function: sf = P(D_n >= x), cdf = P(D_n < x), log_sf, isf and quantile (attained rule), isf_infimum,\n")
out.write("# kstest_statistic and kstest_pvalue of the sample in `argument` (values separated by spaces).\n")
out.write("# kstest_pvalue_as_function: the p-value with F given as the interface's own function of the CDF;\n")
out.write("# kstest_error: the test refuses the sample or F, with the message in `source`. A missing value (nan) in\n")
out.write("# a sample is dropped; n counts the values kept.\n")
out.write("# asymptotic_sf = P(D_n >= x) by the asymptotic law (scipy's method='asymp', R's exact = FALSE).\n")
out.write("# kstest_statistic and kstest_pvalue of the sample in `argument` (values separated by spaces);\n")
out.write("# suptest_statistic_S and suptest_pvalue_S the same for the sup statistic S (bj, hc, ell) of sup_test.\n")
out.write("# ellband_gamma and ellband_coverage: the ell band's exact level and coverage for n values at K equally\n")
out.write("# spaced points, argument \"ALPHA K\".\n")
out.write("# fit_i: the i-th maximum-likelihood parameter of the family in `distribution` fitted to that sample.\n")
out.write("# A result passes when |got - expected| <= tolerance * |expected|.\n")
out.write("function\tn\tdistribution\talternative\targument\texpected\ttolerance\tsource\n")
for r in rows:
    out.write("\t".join(r) + "\n")
