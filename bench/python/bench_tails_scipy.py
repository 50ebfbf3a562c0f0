"""Small KS tails and the two-sample test of equal sizes, bandcore beside scipy at the same
inputs: scipy.stats.kstwo.sf(d, n) against bandcore.ks_dist(n).sf(d) for d = lambda / sqrt(n),
and scipy.stats.ks_2samp(x, y, method='exact') against bandcore.ks_2samp(x, y) for normal
samples of n values each (numpy's default_rng(n)). Interleaved rounds, medians; the engine
beside each is in bench/statistics/ks_tail_scale and bench/two_sample/equal_sizes_scale.

    build/python-venv/bin/python bench/python/bench_tails_scipy.py [rounds]
"""

import sys
import time

import numpy as np
import scipy
import scipy.stats

import bandcore


def timed(call):
    start = time.perf_counter()
    value = call()
    return time.perf_counter() - start, value


def medians(cases, rounds):
    times = {label: [] for label, _ in cases}
    values = {}
    for _ in range(rounds):
        for label, call in cases:
            seconds, values[label] = timed(call)
            times[label].append(seconds)
    return {label: float(np.median(t)) for label, t in times.items()}, values


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    print(f"scipy {scipy.__version__}, numpy {np.__version__}, {rounds} rounds")
    print("| n | d | scipy kstwo.sf ms | scipy p | bandcore ms | bandcore p |")
    print("|---|---|---|---|---|---|")
    for n, lam in [(10**5, 3.0), (10**6, 3.0), (10**6, 4.0), (10**7, 3.0), (10**7, 4.0)]:
        d = lam / np.sqrt(n)
        law = bandcore.ks_dist(n)
        cases = [("scipy", lambda: scipy.stats.kstwo.sf(d, n)), ("bandcore", lambda: law.sf(d))]
        t, v = medians(cases, rounds)
        print(f"| {n} | {d:.6g} | {1e3 * t['scipy']:.2f} | {v['scipy']!r} | {1e3 * t['bandcore']:.2f} | "
              f"{float(v['bandcore'])!r} |")
    print()
    print("| m = n | scipy exact s | scipy p | bandcore s | bandcore p |")
    print("|---|---|---|---|---|")
    for n in [10**3, 10**4, 10**5, 10**6]:
        rng = np.random.default_rng(n)
        x, y = rng.normal(size=n), rng.normal(size=n)
        cases = [("scipy", lambda: scipy.stats.ks_2samp(x, y, method="exact").pvalue),
                 ("bandcore", lambda: bandcore.ks_2samp(x, y).pvalue)]
        t, v = medians(cases, rounds)
        print(f"| {n} | {t['scipy']:.4f} | {v['scipy']!r} | {t['bandcore']:.4f} | {float(v['bandcore'])!r} |")


if __name__ == "__main__":
    main()
