"""A picture of the exact KS test: the sample's ECDF, F, the exact band F +- d_alpha and D_n."""

import numpy as np

from ._distributions import resolve
from ._ks import ks_1samp
from ._ks_tools import band_sample, ks_critical_value


def _f_and_left(hypothesis, t):
    """F(t) and F(t-) on the sample's own scale."""
    if hypothesis.transform is not None:  # continuous: F(t-) = F(t)
        values = np.asarray(hypothesis.transform(t), dtype=float)
        return values, values
    return hypothesis.distribution.cdf(t), hypothesis.distribution.left_limit(t)


def plot_ks(x, cdf, args=(), alpha=0.05, ax=None, nan_policy="omit"):
    """Draws the ECDF of the sample x, F, the band F_n within d_alpha of F (d_alpha the smallest
    d with P(D_n >= d) <= alpha under F: the test rejects at level alpha when the ECDF leaves
    the band) and the segment where D_n is attained. Returns the matplotlib Axes."""
    import matplotlib.pyplot as plt

    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5))
    hypothesis = resolve(cdf, args)
    x = np.sort(band_sample(x, nan_policy))  # the NaN dropped once, with its notice, as the test's
    result = ks_1samp(x, cdf, args)
    n = x.size
    # For a continuous F the engine works on the uniform scale, where the band is the same.
    d_alpha = ks_critical_value(n, alpha, hypothesis.distribution).value

    span = x[-1] - x[0] if x[-1] > x[0] else 1.0
    grid = np.linspace(x[0] - 0.15 * span, x[-1] + 0.15 * span, 2000)
    if hypothesis.transform is None:  # draw the jumps of F as vertical steps
        jumps = hypothesis.distribution.jumps[:, 0]
        jumps = jumps[(jumps >= grid[0]) & (jumps <= grid[-1])]
        grid = np.sort(np.concatenate((grid, jumps, np.nextafter(jumps, -np.inf))))
    f_grid, _ = _f_and_left(hypothesis, grid)
    ax.fill_between(grid, np.clip(f_grid - d_alpha, 0, 1), np.clip(f_grid + d_alpha, 0, 1), color="tab:blue",
                    alpha=0.18, linewidth=0, label=f"exact band F ± d_α, d_α = {d_alpha:.4f} (α = {alpha:g})")
    ax.plot(grid, f_grid, color="tab:blue", linewidth=1.5, label="F (hypothesised)")
    steps_x = np.concatenate(([grid[0]], x, [grid[-1]]))
    steps_y = np.concatenate(([0.0], np.arange(1, n + 1) / n, [1.0]))
    ax.step(steps_x, steps_y, where="post", color="black", linewidth=1.2, label=f"ECDF F_n (n = {n})")

    location = result.statistic_location
    f_at, f_left = _f_and_left(hypothesis, np.array([location]))
    ecdf_at = np.searchsorted(x, location, side="right") / n
    ecdf_left = np.searchsorted(x, location, side="left") / n
    at, left = abs(ecdf_at - f_at[0]), abs(ecdf_left - f_left[0])
    y0, y1 = (ecdf_at, f_at[0]) if at >= left else (ecdf_left, f_left[0])
    ax.plot([location, location], [y0, y1], color="tab:red", linewidth=2.5,
            label=f"D_n = {result.statistic:.4f} at x = {location:.4g}, p = {result.pvalue:.3g}")
    ax.set_xlim(grid[0], grid[-1])
    ax.set_ylim(-0.02, 1.02)
    ax.set_xlabel("x")
    ax.set_ylabel("probability")
    ax.legend(loc="lower right", fontsize=8)
    return ax
