#!/usr/bin/env python3
"""The p-values of two builds' `bandprob kstest` side by side: every statistic (ks and the sup
statistics) and alternative on samples drawn here (seed 1) from a uniform, a normal and a
Poisson(5) F at n = 1000 and 10^4. Prints the cases that differ and the largest relative
difference; the KS p-values of two builds whose engine is unchanged must be equal to the last
bit (the ks rows are counted apart).

Usage: compare_pvalues.py BANDPROB_A BANDPROB_B
"""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from poisson_sample import poisson  # noqa: E402  (the same sampler as the sample files)


def p_value(bandprob, path, dist, statistic, alternative):
    out = subprocess.run([bandprob, "kstest", path, "--dist", dist, "--statistic", statistic,
                          "--alternative", alternative], capture_output=True, text=True, check=True).stdout
    line = next(l for l in out.splitlines() if l.startswith("p-value"))
    return float(line.split()[-1])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    a, b = sys.argv[1:]
    rng = random.Random(1)
    statistics = ["ks", "hc", "bj", "rbj", "renyi", "renyi-upper", "ell"]
    worst = {"ks": 0.0, "sup": 0.0}
    cases = {"ks": 0, "sup": 0}
    with tempfile.TemporaryDirectory() as work:
        for n in (1000, 10000):
            for name, dist, draw in (("uniform", "uniform:0,1", lambda: rng.random()),
                                     ("normal", "normal:0.5,0.25", lambda: rng.random()),
                                     ("poisson", "poisson:5", lambda: poisson(rng, 5))):
                path = os.path.join(work, f"{name}{n}.txt")
                with open(path, "w") as f:
                    f.write("\n".join(repr(draw()) for _ in range(n)))
                for statistic in statistics:
                    for alternative in ("two-sided", "greater", "less"):
                        pa = p_value(a, path, dist, statistic, alternative)
                        pb = p_value(b, path, dist, statistic, alternative)
                        kind = "ks" if statistic == "ks" else "sup"
                        difference = abs(pa - pb) / max(abs(pb), 1e-300)
                        worst[kind] = max(worst[kind], difference)
                        cases[kind] += 1
                        if pa != pb:
                            print(f"{dist} n={n} {statistic} {alternative}: {pa!r} {pb!r} ({difference:.2g})")
    for kind in ("ks", "sup"):
        print(f"{kind}: {cases[kind]} cases, largest relative difference {worst[kind]:.2g}")


if __name__ == "__main__":
    main()
