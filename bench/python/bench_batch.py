"""Exact KS p-values per second through bandcore's batch call, 1 thread and all cores, beside
scipy's kstest in a loop (continuous F: scipy's exact kstwo; Poisson F: scipy's answer is not
the exact one, its speed is shown for scale).

    build/python-venv/bin/python bench/python/bench_batch.py
"""

import os
import time

import numpy as np
from scipy import stats

import bandcore


def rate(call, count):
    start = time.perf_counter()
    call()
    return count / (time.perf_counter() - start)


def main():
    rng = np.random.default_rng(0)
    cores = os.cpu_count() or 1
    print(f"cores: {cores}")
    print("| F | n | tests | bandcore, 1 thread | bandcore, all cores | scipy kstest loop |")
    print("|---|---|---|---|---|---|")
    for n, tests, scipy_tests in ((100, 10_000, 2_000), (10_000, 200, 50)):
        for name, draw, args in (("norm", lambda size: rng.normal(size=size), ()),
                                 ("poisson", lambda size: rng.poisson(3, size=size), (3,))):
            x = draw((tests, n)).astype(float)
            one = rate(lambda: bandcore.ks_1samp(x, name, args, axis=1, workers=1), tests)
            every = rate(lambda: bandcore.ks_1samp(x, name, args, axis=1, workers=-1), tests)
            method = {"method": "exact"} if name == "norm" else {}
            theirs = rate(lambda: [stats.kstest(row, name, args=args, **method) for row in x[:scipy_tests]],
                          scipy_tests)
            print(f"| {name}{args if args else ''} | {n} | {tests} | {one:,.0f}/s | {every:,.0f}/s | {theirs:,.0f}/s |")


if __name__ == "__main__":
    main()
