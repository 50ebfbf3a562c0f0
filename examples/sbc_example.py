"""Simulation-based calibration of a deliberately mis-specified sampler, with exact p-values
and the exact simultaneous band (bandcore.sbc_test), and its picture.

The model: theta ~ Normal(0, 1), y_1 .. y_10 ~ Normal(theta, 1); the posterior is
Normal(sum(y) / 11, 1 / 11). Three "samplers" draw L = 99 posterior draws each:
  right       the exact posterior;
  too narrow  the posterior's sd halved (an under-dispersed sampler: ranks pile at 0 and L);
  biased      the posterior's mean shifted by a third of its sd.
The rank of the true theta among the draws is uniform on 0 .. L for the right sampler only.

    python3 examples/sbc_example.py [OUTPUT.png]
"""

import sys

import numpy as np

import bandcore


def simulate_ranks(simulations=1000, draws=99, n=10, seed=1):
    rng = np.random.default_rng(seed)
    theta = rng.normal(0, 1, simulations)
    y = rng.normal(theta[:, None], 1, (simulations, n))
    mean, sd = y.sum(axis=1) / (n + 1), np.sqrt(1 / (n + 1))
    samplers = {"right": (0.0, 1.0), "too narrow": (0.0, 0.5), "biased": (1 / 3, 1.0)}
    ranks = np.empty((simulations, len(samplers)), dtype=int)
    for j, (shift, scale) in enumerate(samplers.values()):
        posterior = rng.normal((mean + shift * sd)[:, None], scale * sd, (simulations, draws))
        ranks[:, j] = (posterior < theta[:, None]).sum(axis=1)
    return ranks, list(samplers)


def main(output="sbc_example.png"):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    ranks, names = simulate_ranks()
    result = bandcore.sbc_test(ranks, max_rank=99)  # simulations x parameters
    for name, statistic, p in zip(names, result.statistic, result.pvalue):
        print(f"{name:10s}  ell = {statistic:8.4f}  exact p = {p:.3g}")
    print(f"band: pointwise level gamma = {result.band.gamma:.6g}, coverage = {result.band.coverage:.6f}")
    fig, axes = plt.subplots(1, 2, figsize=(11, 4.2))
    bandcore.plot_sbc(result, difference=False, names=names, ax=axes[0])
    bandcore.plot_sbc(result, difference=True, names=names, ax=axes[1])
    fig.tight_layout()
    fig.savefig(output, dpi=110)


if __name__ == "__main__":
    main(*sys.argv[1:])
