"""plot_ks's two bands: the acceptance band around F (F -+ d_alpha, the exact critical value under
F) and the confidence band around F_n (the exact simultaneous band of ks_confidence_band), both
drawn on the step function's own steps; an F given as code is drawn as the test takes it."""

import numpy as np
import pytest
from scipy import stats

import bandcore

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")


def _band_outline(ax):
    """The (x, lower, upper) of the band drawn as two step lines (the confidence band)."""
    steps = [line for line in ax.get_lines() if line.get_drawstyle() == "steps-post" and
             line.get_color() == "tab:green"]
    assert len(steps) == 2
    return steps[0].get_xdata(), steps[0].get_ydata(), steps[1].get_ydata()


def test_the_confidence_band_is_f_n_within_d():
    x = np.random.default_rng(4).uniform(size=25)
    ax = bandcore.plot_ks(x, "uniform", band="confidence")
    edges, low, high = _band_outline(ax)
    band = bandcore.ks_confidence_band(x)
    ecdf = np.arange(1, 26) / 25
    # On [x_(i), x_(i+1)) the band is F_n -+ d, clipped to [0, 1]: kstwo's d for n = 25.
    np.testing.assert_array_equal(edges[1:-1], np.sort(x))
    np.testing.assert_allclose(high[1:-1], np.minimum(ecdf + band.d, 1), rtol=0, atol=1e-15)
    np.testing.assert_allclose(low[1:-1], np.maximum(ecdf - band.d, 0), rtol=0, atol=1e-15)
    assert high[0] == pytest.approx(band.d) and low[0] == 0
    assert band.d == pytest.approx(stats.kstwo.isf(0.05, 25), rel=1e-10)
    assert any(text.get_text().startswith("0.95 confidence band") for text in ax.get_legend().get_texts())


@pytest.mark.parametrize("cdf, args", [("poisson", (3,)), (lambda t: stats.poisson.cdf(t, 3), ())])
def test_the_acceptance_band_is_f_within_d_alpha(cdf, args):
    # A step function given as code is the step function it is (the library's jump rule), in the
    # picture as in the test: the same critical value and D_n as for poisson:3.
    x = np.random.default_rng(5).poisson(3, 40)
    ax = bandcore.plot_ks(x, cdf, args)
    d_alpha = bandcore.ks_critical_value(40, 0.05, "poisson:3").value
    texts = [text.get_text() for text in ax.get_legend().get_texts()]
    assert any(f"d_α = {d_alpha:.4f}" in text for text in texts)
    test = bandcore.ks_1samp(x, "poisson:3")
    assert any(text.startswith(f"D_n = {test.statistic:.4f}") for text in texts)
    F_line = next(line for line in ax.get_lines() if line.get_label() == "F (hypothesised)")
    t, values = F_line.get_xdata(), F_line.get_ydata()
    np.testing.assert_allclose(values, stats.poisson.cdf(t, 3), rtol=1e-12)
    # The shaded band is F -+ d_alpha, clipped to [0, 1], at the same points.
    vertices = ax.collections[0].get_paths()[0].vertices
    lower, upper = vertices[1:len(t) + 1], vertices[len(t) + 2:2 * len(t) + 2][::-1]
    np.testing.assert_allclose(lower[:, 0], t)
    np.testing.assert_allclose(lower[:, 1], np.maximum(stats.poisson.cdf(t, 3) - d_alpha, 0), rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(upper[:, 1], np.minimum(stats.poisson.cdf(t, 3) + d_alpha, 1), rtol=1e-12, atol=1e-15)


def test_an_unknown_band_is_refused():
    with pytest.raises(ValueError, match="^band must be 'acceptance' .* or 'confidence'"):
        bandcore.plot_ks([0.2, 0.5], "uniform", band="simultaneous")
