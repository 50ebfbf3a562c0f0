"""Inputs that were read as something else than meant: a scipy law moved by a fractional loc,
args dropped with a frozen law, a scalar CDF, a reference sample that is a table, ties left
unsaid by the bootstrap, and a far tail taken for the outside of the support."""

import warnings

import numpy as np
import pytest
from scipy import stats

import bandcore


def test_fractional_loc_puts_the_atoms_at_k_plus_loc():
    # The law of k + 0.5 for k ~ Poisson(3): testing k + 0.5 against it is testing k against
    # Poisson(3). It was tabulated on the whole numbers (p = 0.002, a warning blaming the data).
    k = np.array([1, 2, 2, 3, 3, 3, 4, 4, 5, 6, 0, 3, 2, 4, 7], dtype=float)
    with warnings.catch_warnings():
        warnings.simplefilter("error", bandcore.FitWarning)
        moved = bandcore.ks_1samp(k + 0.5, stats.poisson(3, loc=0.5))
    plain = bandcore.ks_1samp(k, stats.poisson(3))
    assert moved.statistic == plain.statistic
    assert moved.pvalue == pytest.approx(plain.pvalue, rel=1e-14)
    # A finite support and a loc at which scipy's own floor(x - loc) rounds to the atom below
    # (binom's pmf at 3.1 with loc 0.1), and a list of atoms.
    counts = np.array([1, 2, 3, 3, 4, 5, 2, 3], dtype=float)
    listed = stats.rv_discrete(values=([0, 1, 2, 3, 4, 5], [0.1, 0.2, 0.3, 0.2, 0.1, 0.1]))
    for generator, shapes, loc in ((stats.binom, (10, 0.3), 0.1), (stats.binom, (10, 0.3), 0.3), (listed, (), 0.7)):
        with warnings.catch_warnings():
            warnings.simplefilter("error", bandcore.FitWarning)
            moved = bandcore.ks_1samp(counts + loc, generator(*shapes, loc=loc))
        plain = bandcore.ks_1samp(counts, generator(*shapes))
        assert moved.pvalue == pytest.approx(plain.pvalue, rel=1e-14), (generator.name, loc)
    # An integer loc keeps the law on the whole numbers, and both sides of the test agree.
    for alternative in ("greater", "less"):
        shifted = bandcore.ks_1samp(k + 2, stats.poisson(3, loc=2), alternative=alternative)
        assert shifted.pvalue == pytest.approx(bandcore.ks_1samp(k, "poisson:3", alternative=alternative).pvalue,
                                               rel=1e-14)


def test_args_with_a_frozen_distribution_are_refused():
    x = [1, 2, 3, 5, 4]
    for frozen in (stats.poisson(3), stats.norm(0, 1)):
        with pytest.raises(ValueError, match=r"^args are not used with a frozen scipy distribution"):
            bandcore.ks_1samp(x, frozen, args=(5,))
    # Not frozen, the args are the parameters.
    assert bandcore.ks_1samp(x, stats.poisson, args=(5,)).pvalue == pytest.approx(
        bandcore.ks_1samp(x, "poisson:5").pvalue, rel=1e-12)  # scipy's F against the library's


def test_a_cdf_of_one_number_is_refused_in_one_line():
    with pytest.raises(ValueError) as caught:
        bandcore.ks_1samp([0.1, 0.5, 0.7], lambda t: 0.5)
    assert str(caught.value) == ("the distribution function gave 1 value for 3 sample values: it must give one for "
                                 "each, called with them all at once")
    with pytest.raises(ValueError, match="gave 1 value for 3 sample values"):
        bandcore.sup_test([0.1, 0.5, 0.7], lambda t: 0.5, statistic="bj")


def test_a_table_is_no_reference_sample(tmp_path):
    table = tmp_path / "matrix.txt"
    np.savetxt(table, np.arange(6.0).reshape(3, 2))
    with pytest.raises(ValueError, match="a table of 2 columns, not a list of numbers"):
        bandcore.ks_1samp([1, 2], f"empirical:{table}")
    listed = tmp_path / "list.txt"
    np.savetxt(listed, np.arange(6.0))
    assert bandcore.Distribution.parse(f"empirical:{listed}").jumps is not None


def test_bootstrap_names_ties_against_a_continuous_fit():
    tied = np.round(np.random.default_rng(3).normal(10, 0.3, 50), 1)
    with pytest.warns(bandcore.FitWarning, match="ties have probability 0"):
        result = bandcore.bootstrap_kstest(tied, "norm", replicates=50)
    assert len(result.warnings) == 1 and "repeat an earlier one" in result.warnings[0]
    with pytest.warns(bandcore.FitWarning, match="ties have probability 0"):  # every statistic and side
        assert bandcore.bootstrap_kstest(tied, "norm", replicates=20, statistic="hc",
                                         alternative="less").warnings == result.warnings
    batch = np.stack([tied, np.random.default_rng(4).normal(10, 0.3, 50)])
    with pytest.warns(bandcore.FitWarning, match=r"^in 1 of 2 samples: "):
        found = bandcore.bootstrap_kstest(batch, "norm", replicates=20, axis=-1)
    assert found.warnings.shape == (2,) and found.warnings[1] == ()
    with warnings.catch_warnings():
        warnings.simplefilter("error", bandcore.FitWarning)
        assert bandcore.bootstrap_kstest([1, 2, 2, 3, 3, 3, 4, 5], "poisson", replicates=20).warnings == ()


def test_a_far_upper_tail_is_inside_the_support():
    # normal:0,1's F(30) rounds to 1, its upper tail is 4.9e-198: the value was "outside".
    with warnings.catch_warnings():
        warnings.simplefilter("error", bandcore.FitWarning)
        for F in ("normal:0,1", stats.norm(0, 1)):
            assert bandcore.ks_1samp([0.1, 30, -0.5], F).warnings == ()


def test_bands_take_missing_values_as_the_tests_do():
    # The band refused a NaN that ks_1samp drops with a notice.
    x = np.array([0.3, -1.2, 0.8, 2.1, -0.4])
    with pytest.warns(bandcore.MissingValueWarning, match=r"^2 missing values \(NaN or NA\) dropped$"):
        band = bandcore.ks_confidence_band(np.append(x, [np.nan, np.nan]))
    plain = bandcore.ks_confidence_band(x)
    assert band.d == plain.d and list(band.x) == sorted(x) and list(band.upper) == list(plain.upper)
    with pytest.raises(ValueError, match="missing value"):
        bandcore.ks_confidence_band([0.1, np.nan], nan_policy="raise")
    with pytest.raises(ValueError, match="nan_policy='omit' drops it"):
        bandcore.ks_confidence_band([0.1, np.nan], nan_policy="propagate")


def test_sup_test_by_ks_is_the_ks_test():
    x = np.array([3, 4, 4, 5, 2, 6, 4, 3, 8, 5], dtype=float)
    for alternative in ("two-sided", "greater", "less"):
        got = bandcore.sup_test(x, "poisson:4", statistic="ks", alternative=alternative)
        expected = bandcore.ks_1samp(x, "poisson:4", alternative=alternative)
        assert (got.statistic, got.pvalue) == (expected.statistic, expected.pvalue)
    with pytest.raises(ValueError, match="range goes with"):
        bandcore.sup_test(x, "poisson:4", statistic="ks", range=(0.1, 0.9))


def test_two_sample_results_carry_warnings():
    # The limiting law assumes no ties; the exact test's law is the one given them.
    x, y = [1, 1, 2, 2, 3], [2, 3, 3, 4, 4, 4]
    with warnings.catch_warnings():
        warnings.simplefilter("error", bandcore.FitWarning)
        assert bandcore.ks_2samp(x, y).warnings == ()
        assert bandcore.ks_2samp([0.5, 1.5], [2.5, 3.5, 4.5], method="asymp").warnings == ()
    with pytest.warns(bandcore.FitWarning, match="conservative"):
        limit = bandcore.ks_2samp(x, y, method="asymp")
    assert len(limit.warnings) == 1
    with pytest.warns(bandcore.FitWarning, match=r"^in 1 of 2 samples: "):
        batch = bandcore.ks_2samp([x, [0.1, 0.2, 0.3, 0.4, 0.5]], [y, [0.6, 0.7, 0.8, 0.9, 1.1, 1.2]],
                                  method="asymp", axis=1)
    assert batch.warnings.shape == (2,) and batch.warnings[1] == ()
