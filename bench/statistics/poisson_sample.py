#!/usr/bin/env python3
"""Poisson counts, one a line, for timing `bandprob kstest` on a discrete F (standard library only).

Usage: poisson_sample.py N RATE SEED > sample.txt
"""
import math
import random
import sys


def poisson(rng, rate):
    # Knuth's product of uniforms: fine for the small rates this is for.
    limit, k, product = math.exp(-rate), 0, 1.0
    while True:
        product *= rng.random()
        if product < limit:
            return k
        k += 1


def main():
    n, rate, seed = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    sys.stdout.write("\n".join(str(poisson(rng, rate)) for _ in range(n)) + "\n")


if __name__ == "__main__":
    main()
