"""What scipy's conventions cost a Python call (the one driver of every test): small calls at
n = 20 and a batch of 10^4 samples at n = 100, without NaN and with one NaN in every 100th
sample ('omit': those samples grouped by size and tested together). Interleaved rounds,
medians; run it with two builds' interpreters to compare them.

    build/python-venv/bin/python bench/python/bench_conventions.py [rounds]
"""

import sys
import time
import warnings

import numpy as np

import bandcore


def seconds(call, number):
    start = time.perf_counter()
    for _ in range(number):
        call()
    return (time.perf_counter() - start) / number


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    rng = np.random.default_rng(1)
    x, y = rng.normal(size=20), rng.normal(size=15)
    k = rng.poisson(3, size=20).astype(float)
    rows = rng.poisson(3, size=(10000, 100)).astype(float)
    holed = rows.copy()
    holed[::100, 0] = np.nan
    warnings.simplefilter("ignore")
    cases = [("ks_1samp(x, 'norm'), n = 20", lambda: bandcore.ks_1samp(x, "norm"), 200),
             ("ks_1samp(k, 'poisson:3'), n = 20", lambda: bandcore.ks_1samp(k, "poisson:3"), 200),
             ("ks_2samp(x, y), 20 and 15", lambda: bandcore.ks_2samp(x, y), 200),
             ("sup_test(k, 'poisson:3'), n = 20", lambda: bandcore.sup_test(k, "poisson:3"), 200),
             ("10^4 x 100 poisson:3, axis=1", lambda: bandcore.ks_1samp(rows, "poisson:3", axis=1), 1),
             ("the same, 1% of rows with a NaN, 'omit'",
              lambda: bandcore.ks_1samp(holed, "poisson:3", axis=1, nan_policy="omit"), 1)]
    times = {label: [] for label, _, _ in cases}
    for _ in range(rounds):
        for label, call, number in cases:
            times[label].append(seconds(call, number))
    for label, _, _ in cases:
        print(f"{label}\t{np.median(times[label]) * 1e3:.3f} ms")


if __name__ == "__main__":
    main()
