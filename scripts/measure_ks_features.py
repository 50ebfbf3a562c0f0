#!/usr/bin/env python3
"""Measures bandprob's one-sided tails, critical values, confidence band and power against
independent truths, for docs/accuracy.md:
  - the Smirnov-Birnbaum-Tingey sum in 50-digit mpmath arithmetic (continuous F, one side);
  - exact rational enumeration of the multinomial counts (discrete F and G with rational
    probabilities; the doubles of the spec strings differ from them by about 1e-17);
  - scipy.stats.kstwo.isf / ksone.isf for continuous critical values (exact for n <= 140).
Usage: python3 scripts/measure_ks_features.py BUILD/apps/bandprob"""

import itertools
import json
import subprocess
import sys
from fractions import Fraction
from math import comb

import mpmath

mpmath.mp.dps = 50
BANDPROB = sys.argv[1] if len(sys.argv) > 1 else "build/apps/bandprob"


def run(*args):
    out = subprocess.run([BANDPROB, *map(str, args), "--json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def sbt(n, d):
    d = mpmath.mpf(d)
    total = mpmath.mpf(0)
    for j in range(int(mpmath.floor(n * (1 - d))) + 1):
        a = 1 - d - mpmath.mpf(j) / n
        b = d + mpmath.mpf(j) / n
        total += mpmath.binomial(n, j) * (a ** (n - j) if (n - j) else 1) * b ** (j - 1)
    return d * total


def rel(x, truth):
    return abs((mpmath.mpf(x) - truth) / truth)


def compositions(n, k):
    for cuts in itertools.combinations(range(n + k - 1), k - 1):
        prev, counts = -1, []
        for c in cuts:
            counts.append(c - prev - 1)
            prev = c
        counts.append(n + k - 1 - prev - 1)
        yield counts


def law(n, p_true, F_cum, sign):
    """Exact distribution of D (sign 0), D+ (1), D- (-1) for counts on atoms 0..k-1 drawn with
    probabilities p_true, against the discrete F with cumulative values F_cum on the same atoms."""
    out = {}
    for counts in compositions(n, len(p_true)):
        prob = Fraction(1)
        rest = n
        for c, p in zip(counts, p_true):
            prob *= comb(rest, c) * p**c
            rest -= c
        below, stat = 0, Fraction(0)
        for j, c in enumerate(counts):
            below += c
            diff = Fraction(below, n) - F_cum[j]
            stat = max(stat, abs(diff) if sign == 0 else sign * diff)
        out[stat] = out.get(stat, 0) + prob
    return out


def tail(law_, d):
    return sum(p for v, p in law_.items() if v >= d)


ALTS = {0: "two-sided", 1: "greater", -1: "less"}

# 1. One-sided tails against SBT.
worst_sf = worst_cdf = 0
for n, d in [(10, 0.3), (100, 0.05), (100, 0.5), (1000, 0.02), (1000, 0.2), (5000, 0.01), (5000, 0.1)]:
    truth = sbt(n, d)
    for alt in ("greater", "less"):
        r = run("ks", n, d, "--alternative", alt)
        worst_sf = max(worst_sf, rel(r["p_value"], truth))
        if truth < 0.999:
            worst_cdf = max(worst_cdf, rel(r["cdf"], 1 - truth))
print(f"one-sided tail vs SBT (n up to 5000, tails down to {mpmath.nstr(sbt(5000, 0.1), 3)}): "
      f"worst rel. error of P(D >= d) {mpmath.nstr(worst_sf, 2)}, of P(D < d) {mpmath.nstr(worst_cdf, 2)}")

# 2. One-sided discrete tails against rational enumeration: Binomial(3, 1/2), n = 12.
p_half = [Fraction(1, 8), Fraction(3, 8), Fraction(3, 8), Fraction(1, 8)]
cum_half = list(itertools.accumulate(p_half))
worst = 0
for sign in (1, -1):
    L = law(12, p_half, cum_half, sign)
    for k in (3, 8, 15, 24, 40, 60):
        d = Fraction(k, 96)
        t = tail(L, d)
        r = run("ks", 12, float(d), "--dist", "binomial:3,0.5", "--alternative", ALTS[sign])
        if t > 0:
            worst = max(worst, abs(Fraction(r["p_value"]) - t) / t)
print(f"one-sided discrete tail vs enumeration (binomial:3,0.5, n = 12): worst rel. error {float(worst):.2g}")

# 3. Continuous critical values against scipy.
try:
    from scipy.stats import kstwo, ksone

    worst_two = worst_one = 0
    for n in (1, 2, 5, 10, 20, 50, 100, 140):
        for alpha in (0.1, 0.05, 0.01, 0.001):
            worst_two = max(worst_two, abs(run("critical", n, alpha)["critical_value"] - kstwo.isf(alpha, n)))
            worst_one = max(worst_one, abs(run("critical", n, alpha, "--alternative", "greater")["critical_value"]
                                           - ksone.isf(alpha, n)))
    print(f"continuous critical values vs scipy kstwo.isf / ksone.isf (n <= 140, 4 levels): "
          f"worst |difference| {worst_two:.2g} / {worst_one:.2g}")
except ImportError:
    print("scipy not available: continuous critical values not compared")

# 4. Discrete critical values against enumeration.
mismatches = 0
worst = 0
cases = 0
for sign in (0, 1, -1):
    L = law(12, p_half, cum_half, sign)
    values = sorted(L)
    for alpha in (0.2, 0.05, 0.01, 1e-3, 1e-4):
        ok = [v for v in values if tail(L, v) <= Fraction(alpha)]
        r = run("critical", 12, alpha, "--dist", "binomial:3,0.5", "--alternative", ALTS[sign])
        cases += 1
        if not ok:
            mismatches += r["critical_value"] is not None
            continue
        v = min(ok)
        mismatches += abs(r["critical_value"] - float(v)) > 1e-15
        worst = max(worst, abs(Fraction(r["probability"]) - tail(L, v)) / tail(L, v))
print(f"discrete critical values vs enumeration (binomial:3,0.5, n = 12, {cases} cases): "
      f"{mismatches} wrong values, worst rel. error of P(D >= value) {float(worst):.2g}")

# 5. Power against enumeration: F = Binomial(3, 1/2), G = Binomial(3, 2/5).
p_true = [Fraction(27, 125), Fraction(54, 125), Fraction(36, 125), Fraction(8, 125)]
worst = 0
for n in (8, 12):
    for sign in (0, 1, -1):
        L = law(n, p_true, cum_half, sign)
        for d in (0.11, 0.2, 0.33, 0.5):
            t = tail(L, Fraction(d) - Fraction(1, 10**12))
            r = run("power", n, d, "--dist", "binomial:3,0.5", "--true", "binomial:3,0.4", "--alternative", ALTS[sign])
            if t > 0:
                worst = max(worst, abs(Fraction(r["power"]) - t) / t)
print(f"power vs enumeration (F binomial:3,0.5, G binomial:3,0.4, n = 8, 12): worst rel. error {float(worst):.2g}")
