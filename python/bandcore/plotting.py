"""Pictures of the exact KS test: the sample's ECDF, F, a band (the acceptance band F +- d_alpha
or the confidence band F_n -+ d) and D_n."""

import numpy as np

from . import _core
from ._distributions import on_sample, resolve
from ._ks import ks_1samp
from ._ks_tools import band_sample, ks_confidence_band


def _f_and_left(hypothesis, t):
    """F(t) and F(t-) on the sample's own scale."""
    if hypothesis.transform is not None:  # continuous: F(t-) = F(t)
        values = np.asarray(hypothesis.transform(t), dtype=float)
        return values, values
    return hypothesis.distribution.cdf(t), hypothesis.distribution.left_limit(t)


BANDS = ("acceptance", "confidence")


def plot_ks(x, cdf, args=(), alpha=0.05, ax=None, nan_policy="omit", band="acceptance"):
    """Draws the ECDF of the sample x, F, a band and the segment where D_n is attained.
    band='acceptance': around F, the ECDFs within d_alpha of F (the library's
    ks_acceptance_band: d_alpha the smallest d with P(D_n >= d) <= alpha under F, and the test
    rejects at level alpha when the ECDF leaves the band);
    band='confidence': around F_n, the exact simultaneous 1 - alpha confidence band for a
    continuous F, F_n -+ d (ks_confidence_band), a step function on the sample's steps.
    Returns the matplotlib Axes."""
    import matplotlib.pyplot as plt

    if not isinstance(band, str) or band not in BANDS:
        raise ValueError(f"band must be 'acceptance' (around F) or 'confidence' (around F_n), not {band!r}")
    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5))
    x = np.sort(band_sample(x, nan_policy))  # the NaN dropped once, with its notice, as the test's
    hypothesis, _ = on_sample(resolve(cdf, args), x.reshape(1, -1))  # F as the test takes it
    result = ks_1samp(x, hypothesis.distribution if hypothesis.transform is None else cdf,
                      () if hypothesis.transform is None else args)
    n = x.size
    span = x[-1] - x[0] if x[-1] > x[0] else 1.0
    grid = np.linspace(x[0] - 0.15 * span, x[-1] + 0.15 * span, 2000)
    if hypothesis.transform is None:  # draw the jumps of F as vertical steps
        jumps = hypothesis.distribution.jumps[:, 0]
        jumps = jumps[(jumps >= grid[0]) & (jumps <= grid[-1])]
        grid = np.sort(np.concatenate((grid, jumps, np.nextafter(jumps, -np.inf))))
    f_grid, _ = _f_and_left(hypothesis, grid)
    steps_x = np.concatenate(([grid[0]], x, [grid[-1]]))
    steps_y = np.concatenate(([0.0], np.arange(1, n + 1) / n, [1.0]))
    if band == "acceptance":
        # The library's band at the grid; for F taken on the uniform scale, at F's values there
        # (the band is the same on both scales).
        points = grid if hypothesis.transform is None else f_grid
        acceptance = _core.ks_acceptance_band(n, alpha, hypothesis.distribution, np.ascontiguousarray(points))
        d_alpha = acceptance["d"]
        ax.fill_between(grid, acceptance["lower"], acceptance["upper"], color="tab:blue", alpha=0.18, linewidth=0,
                        label=f"acceptance band F ± d_α, d_α = {d_alpha:.4f} (α = {alpha:g})")
    else:
        confidence = ks_confidence_band(x, alpha)
        edges = np.concatenate(([grid[0]], confidence.x, [grid[-1]]))
        low = np.concatenate(([0.0], confidence.lower, [confidence.lower[-1]]))
        high = np.concatenate(([confidence.upper_below_first], confidence.upper, [confidence.upper[-1]]))
        ax.fill_between(edges, low, high, step="post", color="tab:green", alpha=0.2, linewidth=0,
                        label=f"{1 - alpha:g} confidence band F_n ± d, d = {confidence.d:.4f}")
        for bound in (low, high):
            ax.step(edges, bound, where="post", color="tab:green", linewidth=0.8)
    ax.plot(grid, f_grid, color="tab:blue", linewidth=1.5, label="F (hypothesised)")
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


def plot_ecdf_band(band, counts=None, difference=False, labels=None, ax=None):
    """Draws an ell band (an EllBandResult) as a shaded region over its points, and the ECDFs
    given as counts at those points (one row per ECDF, as SbcTestResult.counts holds them),
    as ECDF values or, difference=True, as the difference F_n - F (the look of ArviZ's
    plot_ecdf(difference=True)). Returns the matplotlib Axes."""
    import matplotlib.pyplot as plt

    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5))
    u = np.concatenate(([0.0], band.points[band.points < 1], [1.0]))
    inside = band.points < 1
    if difference:
        low = np.concatenate(([0.0], band.lower_difference[inside], [0.0]))
        high = np.concatenate(([0.0], band.upper_difference[inside], [0.0]))
        ax.axhline(0, color="0.4", linewidth=0.8)
    else:
        low = np.concatenate(([0.0], band.lower_ecdf[inside], [1.0]))
        high = np.concatenate(([0.0], band.upper_ecdf[inside], [1.0]))
        ax.plot([0, 1], [0, 1], color="0.4", linewidth=0.8)
    ax.fill_between(u, low, high, step="post", color="tab:blue", alpha=0.2, linewidth=0,
                    label=f"{1 - band.alpha:g} simultaneous band (exact; pointwise γ = {band.gamma:.3g})")
    if counts is not None:
        counts = np.atleast_2d(np.asarray(counts))
        for i, row in enumerate(counts):
            ecdf = np.concatenate(([0.0], row[inside] / band.n, [1.0]))
            y = ecdf - u if difference else ecdf
            label = labels[i] if labels is not None else None
            ax.step(u, y, where="post", linewidth=1.3, label=label)
    ax.set_xlim(0, 1)
    ax.set_xlabel("fractional rank" if counts is not None else "u = F(x)")
    ax.set_ylabel("ECDF difference F_n − F" if difference else "ECDF")
    ax.legend(loc="lower left" if difference else "upper left", fontsize=8, framealpha=0.6)
    return ax


def plot_sbc(result, difference=True, names=None, ax=None):
    """Draws simulation-based calibration (an SbcTestResult): each parameter's rank ECDF (or
    its difference from the uniform, the default) in the band, labelled with its exact
    p-value. Returns the matplotlib Axes."""
    count = result.counts.shape[0]
    names = names if names is not None else [f"parameter {i + 1}" for i in range(count)]
    labels = [f"{name}: p = {p:.3g}" for name, p in zip(names, result.pvalue)]
    ax = plot_ecdf_band(result.band, result.counts, difference=difference, labels=labels, ax=ax)
    ax.set_title(f"SBC: {result.simulations} simulations, ranks 0 .. {result.max_rank}", fontsize=10)
    return ax
