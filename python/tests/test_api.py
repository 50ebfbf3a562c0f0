"""Batch use, distribution inputs, and bad input as clear Python exceptions."""

import warnings

import numpy as np
import pytest
from scipy import stats

import bandcore


def test_batch_equals_loop_along_either_axis():
    rng = np.random.default_rng(3)
    x = rng.poisson(4, size=(40, 25)).astype(float)
    rows = [bandcore.ks_1samp(r, "poisson", (4,)) for r in x]
    by_rows = bandcore.ks_1samp(x, "poisson", (4,), axis=1, workers=3)
    by_columns = bandcore.ks_1samp(x.T, "poisson", (4,), axis=0, workers=-1)
    for batch in (by_rows, by_columns):
        np.testing.assert_array_equal(batch.pvalue, [r.pvalue for r in rows])
        np.testing.assert_array_equal(batch.statistic, [r.statistic for r in rows])
        np.testing.assert_array_equal(batch.statistic_location, [r.statistic_location for r in rows])
    cube = bandcore.ks_1samp(x.reshape(4, 10, 25), stats.poisson(4), axis=-1, workers=2)
    assert cube.pvalue.shape == (4, 10)
    np.testing.assert_array_equal(cube.pvalue.ravel(), by_rows.pvalue)


def test_continuous_batch_location_is_a_sample_value():
    x = np.random.default_rng(4).normal(size=(6, 30))
    batch = bandcore.ks_1samp(x, "norm", axis=1, workers=2)
    for row, location in zip(x, batch.statistic_location):
        assert location in row
    statistic, pvalue = bandcore.kstest(x[0], "norm")
    assert (statistic, pvalue) == (batch.statistic[0], batch.pvalue[0])


def test_distribution_binding():
    F = bandcore.Distribution.discrete([1, 2, 4], [0.2, 0.5, 0.3])
    np.testing.assert_allclose(F.cdf([0.5, 1, 3, 4]), [0, 0.2, 0.7, 1.0])
    np.testing.assert_allclose(F.left_limit([1, 2, 4]), [0, 0.2, 0.7])
    np.testing.assert_allclose(F.jumps, [[1, 0, 0.2], [2, 0.2, 0.7], [4, 0.7, 1.0]])
    poisson = bandcore.Distribution.parse("poisson:4")
    assert 1 - poisson.jumps[-1, 1] < 1e-15 and not poisson.is_continuous
    # The upper tail with its own digits where 1 - F has only F's rounding: geometric:0.3 has
    # P(X > k) = 0.7^(k + 1), and P(X >= k) = 0.7^k.
    geometric = bandcore.Distribution.parse("geometric:0.3")
    k = np.array([0, 10, 40, 80])
    np.testing.assert_allclose(geometric.upper_tail(k), 0.7 ** (k + 1), rtol=1e-13)
    np.testing.assert_allclose(geometric.upper_tail_from(k), 0.7 ** k, rtol=1e-13)
    np.testing.assert_allclose(F.upper_tail([0.5, 1, 3, 4]), [1, 0.8, 0.3, 0])


@pytest.mark.parametrize("call, error", [
    (lambda: bandcore.ks_1samp([1.0, np.nan], "norm", nan_policy="raise"), ValueError),
    (lambda: bandcore.ks_1samp([1, 2], "poisson:3", alternative="bigger"), ValueError),
    (lambda: bandcore.ks_1samp([1, 2], "norm", method="approx"), ValueError),
    (lambda: bandcore.ks_1samp([1, 2], "no_such_distribution"), ValueError),
    (lambda: bandcore.ks_1samp([1, 2], object()), TypeError),
    (lambda: bandcore.ks_1samp([1, 2], 3.5), TypeError),
    (lambda: bandcore.ks_1samp([1, np.inf], "poisson:3"), ValueError),
    (lambda: bandcore.Distribution.parse("poisson:-1"), ValueError),
    (lambda: bandcore.Distribution.parse("nonsense"), ValueError),
    (lambda: bandcore.Distribution.discrete([1, 2], [0.5, 0.6]), ValueError),
    (lambda: bandcore.Distribution.discrete([2, 1], [0.5, 0.5]), ValueError),
    (lambda: bandcore.ks_dist(-1), ValueError),
    (lambda: bandcore.ks_dist(10).isf(0.05, rule="lowest"), ValueError),
    (lambda: bandcore.ks_dist(10, workers=1.5), TypeError),
    (lambda: bandcore.ks_dist(True), TypeError),
    (lambda: bandcore.ecdf_noncrossing_probability(3, [0.5, 0.2], [0, 0, 0]), ValueError),
    (lambda: bandcore.ecdf_noncrossing_probability(2, [0.1, 0.2, 0.3], [0, 0]), ValueError),
    (lambda: bandcore.ecdf_one_sided_noncrossing_probability(2, [0.1], "lower", "fast"), ValueError),
    (lambda: bandcore.kstest([1, 2], [np.nan, 4], nan_policy="raise"), ValueError),
])
def test_bad_input_raises(call, error):
    with pytest.raises(error):
        call()


# Out-of-range whole numbers and wrong types are named, not pybind's "incompatible function
# arguments" with every argument (a whole array) repeated in the text.
@pytest.mark.parametrize("call, error, text", [
    (lambda: bandcore.ecdf_noncrossing_probability(2**31, [0.5], [0.1]), ValueError, "n = 2147483648 is out of range"),
    (lambda: bandcore.ecdf_one_sided_noncrossing_probability(10**30, [0.1]), ValueError, "n = 1" + "0" * 30),
    (lambda: bandcore.ecdf_noncrossing_probability(2.5, [0.5], [0.1]), TypeError, "float"),
    (lambda: bandcore.ks_dist(10, workers=np.arange(10**5)).sf(0.1), TypeError, "workers must be"),
    (lambda: bandcore.bootstrap_kstest([1, 2, 3], "normal", replicates=10**12), ValueError, "replicates must lie in"),
])
def test_bad_whole_numbers_are_named(call, error, text):
    with pytest.raises(error, match=text) as caught:
        call()
    assert len(str(caught.value)) < 200


# Arguments of the wrong kind, a range of the wrong length, an axis out of range: one line
# naming the argument (TypeError for the kind, ValueError for the value, numpy's AxisError, a
# ValueError, for the axis), where pybind11 gave several lines of "incompatible function
# arguments", numpy named its own parameter, and Python raised IndexError.
_x, _y = [0.1, 0.5, 0.7, 0.2], [0.3, 0.4, 0.9]


@pytest.mark.parametrize("call, error, text", [
    (lambda: bandcore.ks_2samp(_x, _y, alternative=None), TypeError, "^alternative must be a string, not NoneType$"),
    (lambda: bandcore.ks_2samp(_x, _y, alternative=5), TypeError, "^alternative must be a string, not int$"),
    (lambda: bandcore.ks_2samp(_x, _y, axis=5), ValueError, "^axis 5 is out of range"),
    (lambda: bandcore.ks_2samp(_x, _y, axis="0"), TypeError, "^axis must be an int, a tuple of ints or None"),
    (lambda: bandcore.ks_2samp_counts([1, 2], [1, 1], [1, 1], alternative=None), TypeError, "^alternative must"),
    (lambda: bandcore.ks_2samp_dist(3, 4, alternative=1.5), TypeError, "^alternative must be a string"),
    (lambda: bandcore.ks_1samp(_x, "norm", alternative=None), TypeError, "^alternative must be a string"),
    (lambda: bandcore.ks_1samp_counts({0: 4, 1: 14}, "poisson", args=(3,), alternative=None), TypeError,
     "^alternative must be a string"),
    (lambda: bandcore.ks_1samp(np.zeros((2, 3)), "norm", axis=-3), ValueError, r"^axis -3 is out of range .*\(-2 \.\. 1\)"),
    (lambda: bandcore.ks_dist(10, alternative=None), TypeError, "^alternative must be a string"),
    (lambda: bandcore.ks_dist(None), TypeError, "^n must be a whole number, not NoneType$"),
    (lambda: bandcore.ks_dist(10).ppf(0.5, rule=None), TypeError, "^rule must be a string"),
    (lambda: bandcore.ks_critical_value(10, "0.05"), TypeError, "^alpha must be a number, not str$"),
    (lambda: bandcore.ks_power(10, np.array([0.1, 0.2]), "norm", "norm"), TypeError, "^d must be a number, not an array$"),
    (lambda: bandcore.ks_confidence_band([1, 2, 3], None), TypeError, "^alpha must be a number"),
    (lambda: bandcore.ecdf_one_sided_noncrossing_probability(3, [0.1, 0.2, 0.3], method=None), TypeError,
     "^method must be a string"),
    (lambda: bandcore.sup_test(_x, "norm", statistic=None), TypeError, "^statistic must be a string, not NoneType$"),
    (lambda: bandcore.sup_test(_x, "norm", alternative=5), TypeError, "^alternative must be a string"),
    (lambda: bandcore.sup_test(_x, "norm", range=(0.5,)), ValueError, "^the range must be two numbers.*1 was given$"),
    (lambda: bandcore.sup_test(_x, "norm", range=(0.1, 0.5, 0.9)), ValueError, "^the range must be two numbers.*3 were"),
    (lambda: bandcore.sup_test(_x, "norm", range="ab"), TypeError, "^range must be None or two numbers"),
    (lambda: bandcore.sup_test(_x, "norm", range=(0.1, "b")), TypeError, "^range must be a number, not str$"),
    (lambda: bandcore.sup_test(np.zeros((2, 3)) + 0.5, "norm", axis=2), ValueError, "^axis 2 is out of range"),
    (lambda: bandcore.sup_test([0.5], "norm", axis=1), ValueError, "^axis 1 is out of range"),
    (lambda: bandcore.sup_sf(10, "x"), TypeError, r"^t must be a number or an array of numbers \(could not convert"),
    (lambda: bandcore.sup_sf(10, 0.5, statistic=None), TypeError, "^statistic must be a string"),
    (lambda: bandcore.sup_critical_value(10, [0.05, 0.1]), TypeError, "^alpha must be a number"),
    (lambda: bandcore.sup_critical_value(10, 0.05, rule=5), TypeError, "^rule must be a string, not int$"),
    (lambda: bandcore.sup_power(10, "x", "norm", "norm"), TypeError, "^t must be a number, not str$"),
    (lambda: bandcore.sup_power(10, 0.5, "norm", "norm", range=(0.1,)), ValueError, "^the range must be two"),
    (lambda: bandcore.bootstrap_kstest(_x, "normal", replicates=10, axis=3), ValueError, "^axis 3 is out of range"),
])
def test_wrong_arguments_are_named_on_one_line(call, error, text):
    with pytest.raises(error, match=text) as caught:
        call()
    assert "\n" not in str(caught.value) and len(str(caught.value)) < 200


@pytest.mark.parametrize("call, shape", [
    # The batch of no samples is no test: arrays of the batch's shape, as numpy reduces nothing.
    (lambda: bandcore.ks_2samp(np.zeros((0, 3)), np.zeros((0, 4)), axis=1, method="asymp"), (0,)),
    (lambda: bandcore.ks_1samp(np.zeros((2, 0, 3)), "norm", axis=2, method="asymp"), (2, 0)),
    (lambda: bandcore.sup_test(np.zeros((0, 3)), "norm", axis=1), (0,)),
    (lambda: bandcore.bootstrap_kstest(np.zeros((0, 3)), "normal", replicates=10, axis=1), (0,)),
])
def test_an_empty_batch_gives_empty_arrays(call, shape):
    result = call()
    assert np.shape(result.statistic) == shape and np.shape(result.pvalue) == shape


def test_samples_too_small_for_a_fit_are_nan_with_one_warning():
    # The library's fewest values of a fit: fewer give NaN in a batch, as scipy's small slices.
    with pytest.warns(bandcore.SmallSampleWarning, match="^3 of 3 samples too small .*fewer than 2 values"):
        result = bandcore.bootstrap_kstest(np.zeros((3, 1)), "normal", replicates=10, axis=1)
    assert np.isnan(result.pvalue).all() and result.pvalue.shape == (3,)


def test_nan_and_non_probabilities_give_nan():
    # scipy's convention, the library's rule: no error, NaN out.
    law = bandcore.ks_dist(10, "poisson:3")
    assert np.isnan(law.sf(np.nan)) and np.isnan(law.cdf(np.nan)) and np.isnan(law.logsf(np.nan))
    assert np.isnan(law.isf([-0.1, 1.5, np.nan])).all() and np.isnan(law.ppf(2.0))


@pytest.mark.parametrize("workers", [0, -1, -7, None])
def test_zero_or_negative_workers_are_every_cpu(workers):
    x = np.random.default_rng(3).poisson(3, size=(6, 15))
    one = bandcore.ks_1samp(x, "poisson:3", axis=1, workers=1)
    every = bandcore.ks_1samp(x, "poisson:3", axis=1, workers=workers)
    assert every.pvalue.tolist() == one.pvalue.tolist()
    assert bandcore.ks_dist(10, workers=workers).sf([0.3, 0.4]).tolist() == bandcore.ks_dist(10).sf([0.3, 0.4]).tolist()


def test_huge_worker_count_is_as_many_as_there_is_work():
    assert bandcore.ks_dist(10, workers=10**12).sf([0.3, 0.4]).tolist() == bandcore.ks_dist(10).sf([0.3, 0.4]).tolist()


def test_non_finite_values_are_refused():
    # -inf used to count as the first atom of poisson:3 (p-value of [0, 1, 2], with a warning of
    # a move of inf), and as the finite 0 of a continuous F's transform. The library's one
    # message, under every nan_policy.
    infinite = r"the sample holds an infinite value, "
    refused = r": infinite values are refused; remove them or mark them as missing \(NaN or NA\)$"
    with pytest.raises(ValueError, match="^" + infinite + r"-inf \(value 1 of 3\)" + refused):
        bandcore.ks_1samp([-np.inf, 1, 2], "poisson:3")
    for cdf, args in (("poisson", (3,)), ("norm", ()), (lambda t: np.clip(t, 0, 1), ())):
        for bad in (-np.inf, np.inf):
            for policy in ("omit", "raise", "propagate"):
                with pytest.raises(ValueError, match=infinite):
                    bandcore.ks_1samp([0.5, bad, 2], cdf, args, nan_policy=policy)
    with pytest.raises(ValueError, match="^sample 2 of 2: " + infinite + r"inf \(value 2 of 3\)" + refused):
        bandcore.ks_1samp([[0, 1, 2], [1, np.inf, 2]], "poisson:3", axis=1)
    # A band takes NaN as the tests do (dropped with a notice; test_inputs_as_meant.py), not inf.
    with pytest.raises(ValueError, match="^" + infinite + r"inf \(value 2 of 2\)" + refused):
        bandcore.ks_confidence_band([0.1, np.inf])
    with pytest.raises(ValueError, match=infinite):
        bandcore.fit_distribution([0.1, 0.2, np.inf], "normal")


def test_missing_values_follow_nan_policy():
    # The library's policy with scipy's default, 'propagate' (R and bandprob drop NA by default).
    x = [0.1, np.nan, 0.7, 0.35]
    clean = bandcore.ks_1samp([0.1, 0.7, 0.35], "uniform")
    with pytest.warns(bandcore.MissingValueWarning, match=r"^1 missing value \(NaN or NA\) dropped$"):
        omitted = bandcore.ks_1samp(x, "uniform", nan_policy="omit")
    assert (omitted.statistic, omitted.pvalue) == (clean.statistic, clean.pvalue)
    with pytest.raises(ValueError, match=r"^the sample holds 1 missing value \(NaN or NA\)$"):
        bandcore.ks_1samp(x, "uniform", nan_policy="raise")
    propagated = bandcore.ks_1samp(x, "uniform", nan_policy="propagate")
    assert np.isnan(propagated.statistic) and np.isnan(propagated.pvalue)
    assert np.isnan(bandcore.ks_1samp(x, "uniform").pvalue)
    with pytest.raises(ValueError, match=r"^unknown nan policy 'drop' \(expected omit, raise or propagate\)$"):
        bandcore.ks_1samp(x, "uniform", nan_policy="drop")
    # A batch: each sample loses its own NaN (the samples then differ in size), or gives NaN.
    batch = np.array([[0.1, np.nan, 0.7, 0.35], [0.2, 0.3, 0.4, 0.9]])
    with pytest.warns(bandcore.MissingValueWarning):
        rows = bandcore.ks_1samp(batch, "uniform", axis=1, nan_policy="omit")
    assert rows.pvalue.tolist() == [clean.pvalue, bandcore.ks_1samp(batch[1], "uniform").pvalue]
    rows = bandcore.ks_1samp(batch, "uniform", axis=1, nan_policy="propagate")
    assert np.isnan(rows.pvalue[0]) and rows.pvalue[1] == bandcore.ks_1samp(batch[1], "uniform").pvalue


def test_a_discrete_cdf_given_as_a_function_is_not_taken_as_continuous():
    # ks_1samp(x, stats.poisson(4).cdf) used to test against a continuous F (p = 0.01746 for a
    # sample whose exact p-value is 0.4414).
    x = np.array([6, 1, 1, 5, 3, 5, 7, 3, 3, 5, 3, 2, 7, 2, 5, 3, 2, 2, 8, 7])
    exact = bandcore.ks_1samp(x, "poisson:4")
    for cdf, args in ((stats.poisson(4).cdf, ()), (stats.poisson.cdf, (4,)), (lambda t: stats.poisson.cdf(t, 4), ()),
                      (lambda t, mu: stats.poisson.cdf(t, mu), (4,))):
        result = bandcore.ks_1samp(x, cdf, args)
        assert result.statistic == pytest.approx(exact.statistic, abs=1e-15)
        assert result.pvalue == pytest.approx(exact.pvalue, rel=1e-12)
    # A frozen continuous distribution's cdf is that distribution (its support is checked as such).
    z = [-0.3, 0.1, 1.2]
    assert bandcore.ks_1samp(z, stats.norm(0, 2).cdf).pvalue == bandcore.ks_1samp(z, stats.norm(0, 2)).pvalue
    # A function that jumps off the whole numbers cannot be tabulated from its values.
    with pytest.raises(ValueError, match=r"jumps at .* off the whole numbers.*bandcore.Distribution.step_function"):
        bandcore.ks_1samp(x + 0.5, lambda t: stats.poisson.cdf(t - 0.5, 4))


def test_messages_name_the_real_fault():
    x = [1, 2, 3]
    with pytest.raises(ValueError, match=r"^scipy's poisson: the parameters mu = -3 lie outside its domain "
                                         r"\(the rate mu must be positive\)$"):
        bandcore.ks_1samp(x, "poisson", args=(-3,))
    with pytest.raises(ValueError, match=r"^scipy's norm: the scale must be positive, not -1$"):
        bandcore.ks_1samp(x, "norm", args=(0, -1))
    with pytest.raises(ValueError, match=r"^family round:0.5:normal: the value 2.2999999999999998 is not a multiple "
                                         r"of the step 0.5$"):
        bandcore.bootstrap_kstest([1.5, 2.3, 3.5], "round:0.5:normal", replicates=10)
    # Parameters per row of a batch are refused with how to pass them (they were broadcast
    # against the values of each sample).
    with pytest.raises(ValueError, match=r"must be scalars.*zip\(x, means, sds\)"):
        bandcore.ks_1samp(np.zeros((2, 3)), "norm", args=(np.array([0.0, 1.0]), 1.0), axis=1)


def test_counts_far_in_the_tail_lie_in_the_support():
    # 100 under Poisson(33) (P = 3.5e-21, beyond the atoms listed) used to warn "outside the
    # support"; so it did for a scipy distribution tabulated the same way.
    for cdf in ("poisson:33", stats.poisson(33)):
        with warnings.catch_warnings():
            warnings.simplefilter("error", bandcore.FitWarning)
            assert bandcore.ks_1samp([30, 31, 35, 100], cdf, strict=True).warnings == ()
    with pytest.warns(bandcore.FitWarning, match="on no atom"):  # a value it cannot take
        bandcore.ks_1samp([30, 31, -1], stats.poisson(33))


@pytest.mark.parametrize("spec", ["round:1:cauchy:0,1", "round:1:student-t:1", "round:1:normal:0,1e16"])
def test_rounded_heavy_tails_are_refused(spec):
    # More than 10^7 grid points hold probability: refused at once (it used to run forever).
    with pytest.raises(ValueError, match=r"^distribution round: more than 10\^5 grid points hold probability"):
        bandcore.Distribution.parse(spec)


def _peak_growth(call):
    """The growth of the process's peak resident memory (VmHWM) while call() runs, in bytes."""
    def status(field):
        with open("/proc/self/status") as lines:
            return next(int(line.split()[1]) * 1024 for line in lines if line.startswith(field + ":"))
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")  # the peak starts again from what the process holds now
    before = status("VmRSS")
    call()
    return status("VmHWM") - before


def test_too_many_atoms_are_refused_before_they_are_copied():
    # Distribution.step_function took 10^8 atoms (7.9 GB). At most 10^7, as the families list:
    # more are refused before the arrays are copied for the library (80 MB each here).
    count = 10_000_001
    atoms = np.arange(count, dtype=float)
    values = np.arange(1, count + 1, dtype=float) / count
    refused = []

    def call():
        for build, second in ((bandcore.Distribution.step_function, values),
                              (bandcore.Distribution.discrete, np.full(count, 1 / count))):
            with pytest.raises(ValueError, match=r"^(step function|discrete distribution): 10000001 atoms, more "
                                                 r"than the 10\^7 a distribution may list$"):
                build(atoms, second)
            refused.append(build)
    growth = _peak_growth(call)
    assert len(refused) == 2
    assert growth < 120e6  # the probabilities of discrete (80 MB), no copies
    # 10^7 atoms are a distribution.
    F = bandcore.Distribution.step_function(atoms[:-1], np.append(values[:-2], 1.0))
    assert F.jumps.shape == (count - 1, 3)


def test_a_call_too_large_for_the_memory_is_refused_at_once():
    # ks_dist(10**7, workers=40).sf(...) took 40 times the engine's 690 MB at once and failed, where a
    # limit let it fail at all, after a minute. Under an address-space limit that leaves less than
    # one call needs, every call is refused before it allocates, naming both figures.
    import subprocess
    import sys
    import textwrap

    script = textwrap.dedent("""
        import resource, numpy as np, bandcore
        def status(field):
            with open("/proc/self/status") as lines:
                return next(int(line.split()[1]) * 1024 for line in lines if line.startswith(field + ":"))
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        resource.setrlimit(resource.RLIMIT_AS, (status("VmSize") + 600 * 2**20, hard))
        before = status("VmHWM")
        try:
            bandcore.ks_dist(10**7, workers=4).sf(np.full(4, 0.0004))
            print("computed")
        except ValueError as refusal:
            print(refusal)
        print(status("VmHWM") - before)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    message, growth = done.stdout.splitlines()
    assert message.startswith("n = 10000000 needs about 1.3 GB for the engine; ")
    assert message.endswith(" MB are available")
    assert int(growth) < 50e6


def test_threads_that_cannot_start_leave_the_work_to_the_others():
    # A worker thread the system could not start (no address space left for its stack) threw out
    # of the pool with the others running: the interpreter was aborted. The threads already
    # started do the work (in a child process, whose limit binds nothing else).
    import subprocess
    import sys
    import textwrap

    script = textwrap.dedent("""
        import resource, numpy as np, bandcore
        d = np.linspace(0.02, 0.64, 32)
        single = bandcore.ks_dist(50, workers=1).sf(d)
        pages = int(open("/proc/self/statm").read().split()[0])
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        resource.setrlimit(resource.RLIMIT_AS, (pages * resource.getpagesize() + 24_000_000, hard))
        print(np.array_equal(bandcore.ks_dist(50, workers=32).sf(d), single))
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["True"]


def test_plot_ks(tmp_path):
    import matplotlib

    matplotlib.use("Agg")
    x = np.random.default_rng(5).poisson(3, 40)
    ax = bandcore.plot_ks(x, "poisson", (3,), alpha=0.05)
    labels = [line.get_label() for line in ax.get_lines()]
    assert any(label.startswith("D_n") for label in labels) and any("ECDF" in label for label in labels)
    d_alpha = bandcore.ks_dist(40, "poisson:3").isf(0.05)
    assert bandcore.ks_dist(40, "poisson:3").sf(d_alpha) <= 0.05
    ax.figure.savefig(tmp_path / "ks.png")
    assert (tmp_path / "ks.png").stat().st_size > 1000


def test_one_version(bandprob):
    import importlib.metadata
    import subprocess

    shown = subprocess.run([bandprob, "--version"], capture_output=True, text=True, check=True).stdout.split()
    assert shown == ["bandprob", bandcore.__version__]
    assert importlib.metadata.version("bandcore") == bandcore.__version__


def test_a_callable_that_is_no_distribution_function_is_refused():
    # 2 * Phi(t) exceeds 1 above the median, and used to give p = 1.95e-5 as if it were an F.
    z = np.array([-1.2, -0.3, 0.1, 0.8, 1.9])
    with pytest.raises(ValueError, match=r"gives 1\.0796\d* at 0\.1\d*, outside \[0, 1\]: it is not a distribution function"):
        bandcore.ks_1samp(z, lambda t: 2 * stats.norm.cdf(t))
    with pytest.raises(ValueError, match="decreases from .*: it is not a distribution function"):
        bandcore.ks_1samp(z, lambda t: 1 - stats.norm.cdf(t))
    with pytest.raises(ValueError, match="sample 2 of 2: .*not a distribution function"):
        bandcore.ks_1samp(np.array([[0.1, 0.5], [-2.0, 3.0]]), lambda t: np.clip(t, 0, 2), axis=1)
