#!/usr/bin/env python3
"""A plain numpy/scipy parametric bootstrap of the KS test against a fitted negative binomial:
the yardstick of the library's bootstrap in docs/performance.md. R's warpbreaks$breaks (54
counts), REPLICATES replicates (default 10^4) on one thread: draw from the fit, refit by the
root of the profile score in r, D* from scipy's nbinom.cdf at the replicate's values and just
left of them. Prints the time and the p-value (which agrees with bandprob's within its
Monte-Carlo error, not digit for digit: other generators).

Usage: python3 bench/python/bench_bootstrap_numpy.py [REPLICATES]"""

import sys
import time

import numpy as np
from scipy import optimize, special, stats

BREAKS = np.array([26, 30, 54, 25, 70, 52, 51, 26, 67, 18, 21, 29, 17, 12, 18, 35, 30, 36, 36, 21, 24, 18, 10, 43,
                   28, 15, 26, 27, 14, 29, 19, 29, 31, 41, 20, 44, 42, 26, 19, 16, 39, 28, 21, 39, 29, 20, 21, 24,
                   17, 13, 15, 15, 16, 28], dtype=float)


def fit(x):
    """The maximum-likelihood (r, p): r the root of sum digamma(x + r) - n digamma(r) - n log(1 + mean / r);
    counts no more spread than a Poisson's take the largest r, 10^7, as the library does."""
    n, mean = x.size, x.mean()
    if x.var() <= mean:
        r = 1e7
    else:
        r = optimize.brentq(lambda r: special.digamma(x + r).sum() - n * special.digamma(r) - n * np.log1p(mean / r),
                            1e-8, 1e7, xtol=1e-14, rtol=1e-14)
    return r, r / (r + mean)


def statistic(x, r, p):
    """Two-sided D_n with the left limits F(x-) = F(x - 1) at the sample's whole values."""
    values, counts = np.unique(x, return_counts=True)
    upto = np.cumsum(counts) / x.size
    below = upto - counts / x.size
    at, left = stats.nbinom.cdf(values, r, p), stats.nbinom.cdf(values - 1, r, p)
    return max(np.abs(upto - at).max(), np.abs(below - left).max())


def main():
    replicates = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    rng = np.random.default_rng(1)
    start = time.perf_counter()
    r, p = fit(BREAKS)
    observed = statistic(BREAKS, r, p)
    reached = 0
    for _ in range(replicates):
        y = rng.negative_binomial(r, p, size=BREAKS.size).astype(float)
        reached += statistic(y, *fit(y)) >= observed * (1 - 1e-12)
    elapsed = time.perf_counter() - start
    print(f"numpy/scipy bootstrap: r = {r:.6f}, p = {p:.6f}, D_n = {observed:.15f}, "
          f"p-value {(1 + reached) / (replicates + 1):.4f}, {replicates} replicates in {elapsed:.2f} s")


if __name__ == "__main__":
    main()
