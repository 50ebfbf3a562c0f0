"""Ctrl-C during a long call: the call itself raises KeyboardInterrupt (the engine runs with the
GIL released, while the calling thread lets Python run its signal handlers), and nothing is left
running. Each call here takes from seconds to minutes when it is not stopped; none asserts on
time."""

import math
import os
import signal
import threading
import time

import numpy as np
import pytest

import bandcore


def native_threads():
    """The threads of this process, Python's and the library's (Linux)."""
    return len(os.listdir("/proc/self/task"))


class Interrupts:
    """Sends SIGINT to this process from a thread: once after `delay` seconds, or every
    `delay` seconds until the block ends."""

    def __init__(self, delay, repeat=False):
        self.delay, self.repeat = delay, repeat
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._run)

    def _run(self):
        while not self.stop.wait(self.delay):
            os.kill(os.getpid(), signal.SIGINT)
            if not self.repeat:
                return

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def ks_band_steps(n, d):
    i = np.arange(n)
    return np.clip(i / n + d, 0, 1), np.clip((i + 1) / n - d, 0, 1)


def normal_sample(size, seed=5):
    return np.random.default_rng(seed).normal(2.0, 3.0, size)


# The KS engine's calls at n = 3e6: it may run one call on several threads (about a second then).
# LONG_D keeps the two-sided tail (4e-4) above those that the one-sided sums certify without it.
LONG_N = 3 * 10**6
LONG_D = 0.0012


def long_calls():
    """Each long call as a function of no arguments, its input made beforehand."""
    band = ks_band_steps(LONG_N, 0.003)
    lower = ks_band_steps(30000, 0.01)[0]
    rows = np.random.default_rng(3).uniform(size=(3, 10**6))
    sample = normal_sample(1000)
    # Unequal sizes: two samples of one size without ties have their law in closed form.
    first, second = normal_sample(10**6, seed=6), normal_sample(10**6 + 1, seed=7)
    return {
        "ks_dist.sf": lambda: bandcore.ks_dist(LONG_N).sf(LONG_D),
        "ks_dist.cdf on two threads": lambda: bandcore.ks_dist(10**6, workers=2).cdf([0.003, 0.0031, 0.0032]),
        "ks_1samp of rows on two threads": lambda: bandcore.ks_1samp(rows, "uniform", axis=1, workers=2),
        "ks_critical_value": lambda: bandcore.ks_critical_value(10**6, 1e-4),
        "ks_power": lambda: bandcore.ks_power(10**6, 0.003, "uniform", "beta", true_args=(1.001, 1)),
        "bootstrap_kstest": lambda: bandcore.bootstrap_kstest(sample, "normal", replicates=10**6, workers=2),
        "ecdf_crossing_probability": lambda: bandcore.ecdf_crossing_probability(LONG_N, *band),
        "poisson_noncrossing_probability": lambda: bandcore.poisson_noncrossing_probability(LONG_N, *band),
        "one-sided polynomial method": lambda: bandcore.ecdf_one_sided_noncrossing_probability(
            30000, lower, side="lower", method="polynomial"),
        "ks_2samp": lambda: bandcore.ks_2samp(first, second),
        "ks_2samp_dist.sf": lambda: bandcore.ks_2samp_dist(3 * 10**5, 3 * 10**5 + 1).sf(0.01),
        # Two samples of 10^6 answers on a five-point scale: blocks of ties of 4 10^5 values.
        "ks_2samp_counts on a five-point scale": lambda: bandcore.ks_2samp_counts(
            [1, 2, 3, 4, 5], [200000] * 5, [225000, 200000, 200000, 200000, 175000]),
        "ks_2samp_dist.isf": lambda: bandcore.ks_2samp_dist(10**6, 10**6).isf(0.05),
        "sup_test": lambda: bandcore.sup_test(first, "norm", args=(2.0, 3.0), statistic="bj"),
    }


LONG_CALL_NAMES = ["ks_dist.sf", "ks_dist.cdf on two threads", "ks_1samp of rows on two threads",
                   "ks_critical_value", "ks_power", "bootstrap_kstest", "ecdf_crossing_probability",
                   "poisson_noncrossing_probability", "one-sided polynomial method", "ks_2samp",
                   "ks_2samp_dist.sf", "ks_2samp_counts on a five-point scale", "ks_2samp_dist.isf", "sup_test"]


def test_signal_handlers_run_while_the_engine_computes():
    # A handler that raises only at the third SIGINT it sees, with a SIGINT every 0.1 s. Python
    # runs handlers in the main thread when it is asked to: during a call that does not ask,
    # the signals that arrive reach the handler once, after the call, and it raises nothing.
    seen = []

    def third_raises(signum, frame):
        seen.append(signum)
        if len(seen) == 3:
            raise KeyboardInterrupt

    previous = signal.signal(signal.SIGINT, third_raises)
    try:
        with Interrupts(0.1, repeat=True):
            with pytest.raises(KeyboardInterrupt):
                bandcore.ks_dist(LONG_N).sf(LONG_D)
        time.sleep(0.2)  # a last signal on its way still meets third_raises
    finally:
        signal.signal(signal.SIGINT, previous)
    assert len(seen) >= 3


@pytest.mark.parametrize("name", LONG_CALL_NAMES)
def test_ctrl_c_stops_a_long_call_and_leaves_no_thread(name):
    call = long_calls()[name]
    before = native_threads()
    with Interrupts(0.3):
        with pytest.raises(KeyboardInterrupt):
            call()
    assert native_threads() == before
    # The next call computes as ever: P(D_10 >= 0.6) = 2 P(D_10+ >= 0.6) (Smirnov-Birnbaum-Tingey).
    assert bandcore.ks_dist(10).sf(0.6) == pytest.approx(2 * 0.6 * sum(
        math.comb(10, j) * (1 - 0.6 - j / 10) ** (10 - j) * (0.6 + j / 10) ** (j - 1) for j in range(5)),
        rel=1e-13)


def test_calls_from_other_threads_compute_as_on_the_main_thread():
    # Signal handlers run on the main thread only: elsewhere the call runs on the calling thread.
    expected = bandcore.ks_dist(300).sf([0.05, 0.1])
    found = []
    thread = threading.Thread(target=lambda: found.append(bandcore.ks_dist(300).sf([0.05, 0.1])))
    thread.start()
    thread.join()
    np.testing.assert_array_equal(found[0], expected)
