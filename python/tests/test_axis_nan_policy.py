"""scipy's conventions for the samples of every test (axis as int, tuple or None; keepdims;
masked arrays; nan_policy 'propagate', 'omit', 'raise'; a slice too small gives NaN with one
warning), pandas and dask inputs, and the library's underflow warning. The reference for shapes,
NaN placement and masks is scipy's own behaviour on the same calls: scipy's ks_1samp and
ks_2samp here (1.10) have no axis, so its tests that carry its axis/nan_policy rules
(ttest_1samp for one sample, mannwhitneyu for two) give the expected layout, and scipy's
ks_1samp and ks_2samp on each slice the expected values."""

import warnings

import numpy as np
import pytest
from scipy import stats

import bandcore

RNG = np.random.default_rng(7)
X = RNG.normal(size=(3, 4, 6))
X[0, 1, 2] = np.nan
X[2, 3, 0] = np.nan
Y = RNG.normal(0.3, 1, size=(3, 4, 5))


def one_sample(x, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", bandcore.MissingValueWarning)
        return bandcore.ks_1samp(x, "norm", **kwargs)


def scipy_slices(x, axis, nan_policy):
    """scipy's ks_1samp on each slice (its NaN dropped for 'omit', NaN out for 'propagate')."""
    moved = np.moveaxis(x, axis, -1)
    out = np.empty(moved.shape[:-1])
    for index in np.ndindex(out.shape):
        row = moved[index]
        if np.isnan(row).any() and nan_policy == "propagate":
            out[index] = np.nan
            continue
        out[index] = stats.ks_1samp(row[~np.isnan(row)], stats.norm.cdf, method="exact").pvalue
    return out


@pytest.mark.parametrize("axis", [0, 1, -1, (0, 2), (2, 0), None])
@pytest.mark.parametrize("nan_policy", ["propagate", "omit"])
@pytest.mark.parametrize("keepdims", [False, True])
def test_one_sample_axes_follow_scipy(axis, nan_policy, keepdims):
    ours = one_sample(X, axis=axis, nan_policy=nan_policy, keepdims=keepdims)
    layout = stats.ttest_1samp(X, 0.0, axis=axis, nan_policy=nan_policy, keepdims=keepdims)
    assert np.shape(ours.pvalue) == np.shape(layout.pvalue) == np.shape(ours.statistic_sign)
    np.testing.assert_array_equal(np.isnan(ours.pvalue), np.isnan(layout.pvalue))
    if isinstance(axis, int) and not keepdims:
        np.testing.assert_allclose(ours.pvalue, scipy_slices(X, axis, nan_policy), rtol=1e-9)


def test_one_sample_batch_is_its_slices():
    # Each value of a batch (NaN dropped, sizes differing) is the test of its slice to the last bit.
    batch = one_sample(X, axis=-1, nan_policy="omit")
    for index in np.ndindex(X.shape[:-1]):
        row = X[index]
        single = bandcore.ks_1samp(row[~np.isnan(row)], "norm")
        assert (batch.statistic[index], batch.pvalue[index]) == tuple(single)
        assert batch.statistic_location[index] == single.statistic_location


def test_two_sample_axes_follow_scipy():
    x, y = X.copy(), Y.copy()
    for axis in (0, -1, (1, 2), None):
        for policy in ("propagate", "omit"):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", bandcore.MissingValueWarning)
                ours = bandcore.ks_2samp(x[..., :5], y, axis=axis, nan_policy=policy)
            layout = stats.mannwhitneyu(x[..., :5], y, axis=axis, nan_policy=policy)
            assert np.shape(ours.pvalue) == np.shape(layout.pvalue)
            np.testing.assert_array_equal(np.isnan(ours.pvalue), np.isnan(layout.pvalue))
    ours = bandcore.ks_2samp(Y, Y[0, 0] + 0.1, axis=-1, keepdims=True)  # one sample against every row
    assert ours.pvalue.shape == stats.mannwhitneyu(Y, Y[0, 0] + 0.1, axis=-1, keepdims=True).pvalue.shape
    assert ours.pvalue[1, 2, 0] == pytest.approx(stats.ks_2samp(Y[1, 2], Y[0, 0] + 0.1, method="exact").pvalue,
                                                 rel=1e-9)


def test_masked_entries_are_left_out():
    data = np.arange(1.0, 9.0).reshape(2, 4) / 10
    mask = [[0, 0, 1, 0], [1, 1, 1, 0]]
    masked = np.ma.masked_array(data, mask)
    ours = bandcore.ks_1samp(masked, "uniform", axis=1)
    assert ours.pvalue[0] == bandcore.ks_1samp([0.1, 0.2, 0.4], "uniform").pvalue
    assert ours.pvalue[1] == bandcore.ks_1samp([0.8], "uniform").pvalue
    # NaN in unmasked entries follows the policy, as scipy's.
    with_nan = np.ma.masked_array([0.1, np.nan, 0.4, 0.3], [0, 0, 1, 0])
    assert np.isnan(bandcore.ks_1samp(with_nan, "uniform").pvalue)
    assert np.isnan(stats.ttest_1samp(with_nan, 0.0).pvalue)
    with pytest.warns(bandcore.MissingValueWarning):
        omitted = bandcore.ks_1samp(with_nan, "uniform", nan_policy="omit")
    assert omitted.pvalue == bandcore.ks_1samp([0.1, 0.3], "uniform").pvalue
    two = bandcore.ks_2samp(np.ma.masked_array([1.0, 2.0, 9.0], [0, 0, 1]), [1.5, 2.5])
    assert two.pvalue == bandcore.ks_2samp([1.0, 2.0], [1.5, 2.5]).pvalue


def test_a_slice_too_small_is_nan_with_one_warning():
    x = np.full((3, 4), 0.5)
    x[0] = np.nan
    x[2, :] = np.nan
    with pytest.warns(bandcore.SmallSampleWarning, match="^2 of 3 samples too small") as caught:
        result = bandcore.ks_1samp(x, "uniform", axis=1, nan_policy="omit")
    assert len([w for w in caught if w.category is bandcore.SmallSampleWarning]) == 1
    assert np.isnan(result.pvalue).tolist() == [True, False, True]
    # scipy's tests give NaN for an empty slice too (scipy 1.10 without a warning, later ones
    # with one, as here).
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert np.isnan(stats.ttest_1samp(x, 0.0, axis=1, nan_policy="omit").pvalue).tolist() == [True, False, True]
    for call in (lambda: bandcore.ks_1samp([], "norm"), lambda: bandcore.sup_test(np.zeros((2, 0)), "norm", axis=1),
                 lambda: bandcore.ks_2samp([], [1.0]), lambda: bandcore.ell_2samp([1.0], [])):
        with pytest.warns(bandcore.SmallSampleWarning):
            assert np.isnan(call().pvalue).all()


def test_nan_policy_names_are_the_library_s():
    for call in (lambda p: bandcore.ks_1samp([0.5], "uniform", nan_policy=p),
                 lambda p: bandcore.ks_2samp([0.5], [0.2], nan_policy=p),
                 lambda p: bandcore.sup_test([0.5], "uniform", nan_policy=p),
                 lambda p: bandcore.ks_confidence_band([0.5], nan_policy=p),
                 lambda p: bandcore.ks_1samp_counts([1.0], "poisson:1", counts=[2], nan_policy=p),
                 lambda p: bandcore.bootstrap_kstest([0.5, 0.7], "normal", replicates=5, nan_policy=p)):
        with pytest.raises(ValueError, match=r"^unknown nan policy 'drop' \(expected omit, raise or propagate\)$"):
            call("drop")
        with pytest.raises(TypeError, match="^nan_policy must be a string"):
            call(None)
    with pytest.raises(ValueError, match=r"^data2: the sample holds 1 missing value"):
        bandcore.ks_2samp([1.0], [np.nan], nan_policy="raise")
    holed = np.full((3, 4), 0.5)
    holed[1, 1], holed[2, 3] = np.nan, np.inf
    with pytest.raises(ValueError, match=r"^sample 3 of 3: the sample holds an infinite value, inf \(value 4 of 4\)"):
        bandcore.ks_1samp(holed, "uniform", axis=1, nan_policy="omit")
    with pytest.raises(ValueError, match=r"^pair 2 of 3: data1: the sample holds 1 missing value"):
        bandcore.ks_2samp(holed, holed[0], axis=1, nan_policy="raise")
    with pytest.raises(ValueError, match="names an axis twice"):
        bandcore.ks_1samp(X, "norm", axis=(0, -3))


def test_counts_follow_the_policy():
    values, counts = [0, 1, 2, np.nan], [3, 5, 2, 4]
    assert np.isnan(bandcore.ks_1samp_counts(values, "poisson:1", counts=counts).pvalue)
    with pytest.warns(bandcore.MissingValueWarning, match=r"^4 missing values \(NaN or NA\) dropped$"):
        omitted = bandcore.ks_1samp_counts(values, "poisson:1", counts=counts, nan_policy="omit")
    assert tuple(omitted) == tuple(bandcore.ks_1samp(np.repeat([0, 1, 2], [3, 5, 2]), "poisson:1"))
    with pytest.raises(ValueError, match=r"^the sample holds 4 missing values"):
        bandcore.ks_1samp_counts(values, "poisson:1", counts=counts, nan_policy="raise")


def test_an_underflow_is_warned_from_the_library_s_rule():
    x = np.full(400, 0.999) + np.arange(400) * 1e-7  # P(D_n >= 0.999) = 2 (1e-3)^400 underflows
    with pytest.warns(bandcore.UnderflowWarning, match=r"below the smallest normal double \(2\.2e-308\)"):
        result = bandcore.ks_1samp(x, "uniform")
    assert result.underflow and result.pvalue == 0 and result.warnings[-1].startswith("the p-value is below")
    with pytest.warns(bandcore.UnderflowWarning, match="^in 1 of 2 samples"):
        batch = bandcore.ks_1samp(np.vstack([x, np.linspace(0.001, 0.999, 400)]), "uniform", axis=1)
    assert batch.underflow.tolist() == [True, False]
    with pytest.warns(bandcore.UnderflowWarning):
        bandcore.ks_2samp(np.arange(600.0), np.arange(600.0) + 1000)


def test_pandas_names_come_with_the_result():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"height": RNG.normal(size=20), "weight": RNG.normal(1, 1, size=20)})
    one = bandcore.ks_1samp(frame["height"], "norm")
    assert one.name == "height" and one.pvalue == bandcore.ks_1samp(frame["height"].to_numpy(), "norm").pvalue
    columns = bandcore.ks_1samp(frame, "norm")
    assert columns.name.tolist() == ["height", "weight"] and columns.pvalue[1] == bandcore.ks_1samp(
        frame["weight"], "norm").pvalue
    two = bandcore.ks_2samp(frame["height"], frame["weight"])
    assert two.name == ("height", "weight")
    assert bandcore.sup_test(frame["weight"], "norm", args=(1,)).name == "weight"
    counted = frame["height"].abs().round().value_counts()
    assert bandcore.ks_1samp_counts(counted, "poisson:1").name == counted.name
    missing = pd.Series([0.2, None, 0.7], name="dose")  # pandas' missing value is NaN here
    assert np.isnan(bandcore.ks_1samp(missing, "uniform").pvalue)


def test_dask_arrays_give_lazy_results():
    da = pytest.importorskip("dask.array")
    data = RNG.poisson(3, size=(6, 40)).astype(float)
    lazy = bandcore.ks_1samp(da.from_array(data, chunks=(2, 20)), "poisson:3", axis=1)
    assert isinstance(lazy.pvalue, da.Array) and lazy.pvalue.shape == (6,)
    eager = bandcore.ks_1samp(data, "poisson:3", axis=1)
    np.testing.assert_array_equal(lazy.pvalue.compute(), eager.pvalue)
    np.testing.assert_array_equal(lazy.statistic_sign.compute(), eager.statistic_sign)
    # One sample along every axis: its value counts, reduced in the workers.
    whole = bandcore.ks_1samp(da.from_array(data.ravel(), chunks=60), "poisson:3")
    assert isinstance(whole.pvalue, da.Array)
    assert whole.pvalue.compute() == bandcore.ks_1samp(data.ravel(), "poisson:3").pvalue
    holed = np.append(data.ravel(), [np.nan, np.nan])
    assert np.isnan(bandcore.ks_1samp(da.from_array(holed, chunks=70), "poisson:3").pvalue.compute())
    lazy_omit = bandcore.ks_1samp(da.from_array(holed, chunks=70), "poisson:3", nan_policy="omit")
    with pytest.warns(bandcore.MissingValueWarning, match="^2 missing values"):
        assert lazy_omit.pvalue.compute() == bandcore.ks_1samp(data.ravel(), "poisson:3").pvalue
    # Pairs block by block: the samples' blocks paired up, one sample broadcast against every row.
    pair = bandcore.ks_2samp(da.from_array(data[:3], chunks=(2, 7)), da.from_array(data[3:], chunks=3), axis=1)
    assert pair.pvalue.numblocks == (2,)
    np.testing.assert_array_equal(pair.pvalue.compute(), bandcore.ks_2samp(data[:3], data[3:], axis=1).pvalue)
    against_one = bandcore.ks_2samp(da.from_array(data, chunks=(4, 40)), data[0] + 0.5, axis=1)
    np.testing.assert_array_equal(against_one.pvalue.compute(), bandcore.ks_2samp(data, data[0] + 0.5, axis=1).pvalue)
    sup = bandcore.sup_test(da.from_array(data, chunks=(3, 40)), "poisson:3", axis=1)
    np.testing.assert_array_equal(sup.pvalue.compute(), bandcore.sup_test(data, "poisson:3", axis=1).pvalue)


def test_random_layouts_are_their_slices():
    # Shapes, axes (int, tuple, None), NaN, masks, policies and keepdims drawn at random: each
    # entry is the test of its slice, its masked entries and (for 'omit') its NaN left out.
    rng = np.random.default_rng(11)
    for _ in range(60):
        ndim = int(rng.integers(1, 4))
        shape = tuple(int(s) for s in rng.integers(1, 5, size=ndim))
        x = rng.poisson(3, size=shape).astype(float)
        x[rng.random(shape) < 0.15 * rng.integers(2)] = np.nan
        mask = rng.random(shape) < 0.2 if rng.random() < 0.3 else None
        axes = tuple(sorted(int(a) for a in rng.choice(ndim, size=int(rng.integers(1, ndim + 1)), replace=False)))
        axis = axes if len(axes) > 1 or rng.random() < 0.5 else axes[0]
        policy, keepdims = ("omit", "propagate")[int(rng.integers(2))], bool(rng.integers(2))
        data = x if mask is None else np.ma.masked_array(x, mask)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            found = np.asarray(bandcore.ks_1samp(data, "poisson:3", axis=axis, nan_policy=policy,
                                                 keepdims=keepdims).pvalue)
            others = [a for a in range(ndim) if a not in axes]
            order = others + list(axes)
            rows = np.transpose(x, order).reshape([shape[a] for a in others] + [-1])
            masks = None if mask is None else np.transpose(mask, order).reshape(rows.shape)
            expected = np.empty(rows.shape[:-1])
            for index in np.ndindex(expected.shape):
                row = rows[index] if masks is None else rows[index][~masks[index]]
                if policy == "propagate" and np.isnan(row).any() or (~np.isnan(row)).sum() == 0:
                    expected[index] = np.nan
                else:
                    expected[index] = bandcore.ks_1samp(row[~np.isnan(row)], "poisson:3").pvalue
        shape_kept = tuple(1 if a in axes else shape[a] for a in range(ndim)) if keepdims else expected.shape
        assert found.shape == shape_kept
        np.testing.assert_array_equal(found.reshape(expected.shape), expected)


def test_sbc_parameters_follow_the_policy():
    ranks = np.random.default_rng(3).integers(0, 8, size=(40, 3)).astype(float)
    clean = bandcore.sbc_test(ranks, 7)
    holed = ranks.copy()
    holed[5, 1] = np.nan
    propagated = bandcore.sbc_test(holed, 7)
    assert np.isnan(propagated.pvalue).tolist() == [False, True, False]
    assert propagated.pvalue[0] == clean.pvalue[0] and (propagated.counts[1] == -1).all()
    assert propagated.counts.shape == clean.counts.shape and propagated.band.gamma == clean.band.gamma
    # 'omit' leaves every parameter 39 simulations when the NaN lie in one simulation.
    holed[5] = np.nan
    with pytest.warns(bandcore.MissingValueWarning, match="^in 3 samples: 1 missing value"):
        omitted = bandcore.sbc_test(holed, 7, nan_policy="omit")
    np.testing.assert_array_equal(omitted.pvalue, bandcore.sbc_test(np.delete(ranks, 5, axis=0), 7).pvalue)
    assert omitted.simulations == 39
    holed[6, 0] = np.nan
    with pytest.raises(ValueError, match=r"different numbers of simulations \(38, 39\)"):
        bandcore.sbc_test(holed, 7, nan_policy="omit")
    pd = pytest.importorskip("pandas")
    named = bandcore.sbc_test(pd.DataFrame(ranks, columns=["mu", "tau", "sigma"]), 7)
    assert named.name.tolist() == ["mu", "tau", "sigma"] and named.pvalue.tolist() == clean.pvalue.tolist()
