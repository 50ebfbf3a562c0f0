"""What a Python call costs beyond the engine: a small call with a scipy name against the same
call with the library's own text of F, and the scaling of a batch with the workers against
the library's batch alone. Interleaved rounds, medians.

    build/python-venv/bin/python bench/python/bench_overhead.py [rounds]
"""

import sys
import time

import numpy as np

import bandcore
from bandcore import _core
from bandcore._distributions import resolve_uncached


def seconds(call, number):
    start = time.perf_counter()
    for _ in range(number):
        call()
    return (time.perf_counter() - start) / number


def median_times(cases, rounds, number):
    times = {label: [] for label, _ in cases}
    for _ in range(rounds):
        for label, call in cases:
            times[label].append(seconds(call, number))
    return {label: float(np.median(values)) for label, values in times.items()}


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    rng = np.random.default_rng(1)
    x = rng.normal(size=20)
    k = rng.poisson(3, size=20).astype(float)
    import bandcore._ks as ks
    cached = ks.resolve

    def plain(*call):  # the plain path: F resolved on every call, a continuous one through scipy's cdf
        ks.resolve = lambda cdf, args=(): resolve_uncached(cdf, args, library_families=False)
        try:
            return bandcore.ks_1samp(*call)
        finally:
            ks.resolve = cached

    small = median_times([("plain 'norm'", lambda: plain(x, "norm")),
                          ("plain 'poisson', args=(3,)", lambda: plain(k, "poisson", (3,))),
                          ("'norm'", lambda: bandcore.ks_1samp(x, "norm")),
                          ("'normal:0,1'", lambda: bandcore.ks_1samp(x, "normal:0,1")),
                          ("'poisson', args=(3,)", lambda: bandcore.ks_1samp(k, "poisson", args=(3,))),
                          ("'poisson:3'", lambda: bandcore.ks_1samp(k, "poisson:3"))], rounds, 200)
    print("| call at n = 20 | time | ratio to the library's text |")
    print("|---|---|---|")
    for name, reference in (("'norm'", "'normal:0,1'"), ("'poisson', args=(3,)", "'poisson:3'")):
        old = "plain " + name
        print(f"| ks_1samp(x, {name}), resolved per call through scipy | {small[old] * 1e3:.3f} ms | "
              f"{small[old] / small[reference]:.2f} |")
        print(f"| ks_1samp(x, {name}) | {small[name] * 1e3:.3f} ms | {small[name] / small[reference]:.2f} |")
        print(f"| ks_1samp(x, {reference}) | {small[reference] * 1e3:.3f} ms | 1 |")

    rows = rng.normal(size=(10_000, 100))
    F = _core.Distribution.parse("normal:0,1")
    batch = median_times([(("python", w), lambda w=w: bandcore.ks_1samp(rows, "norm", axis=1, workers=w))
                          for w in (1, 5)] +
                         [(("library", w), lambda w=w: _core.ks_test_rows(rows, F, w, "two-sided")) for w in (1, 5)],
                         rounds, 1)
    python_speedup = batch[("python", 1)] / batch[("python", 5)]
    library_speedup = batch[("library", 1)] / batch[("library", 5)]
    print()
    print("| 10^4 samples at n = 100 | 1 worker | 5 workers | speed-up |")
    print("|---|---|---|---|")
    print(f"| ks_1samp(rows, 'norm', axis=1) | {batch[('python', 1)]:.3f} s | {batch[('python', 5)]:.3f} s | "
          f"{python_speedup:.2f} |")
    print(f"| the library's batch alone (ks_test_batch) | {batch[('library', 1)]:.3f} s | "
          f"{batch[('library', 5)]:.3f} s | {library_speedup:.2f} |")
    print(f"\nPython's speed-up / the library's: {python_speedup / library_speedup:.2f}")


if __name__ == "__main__":
    main()
