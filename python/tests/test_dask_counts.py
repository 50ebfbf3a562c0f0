"""examples/dask_counts.py on a small in-process cluster: the counts of the partitions summed
on the workers are those of the whole data, and the exact test of the counts is that of the
expanded sample."""

import importlib.util

import numpy as np
import pytest

from conftest import ROOT

import bandcore

distributed = pytest.importorskip("dask.distributed")


def test_cluster_counts_give_the_single_process_test():
    spec = importlib.util.spec_from_file_location("dask_counts", ROOT / "examples" / "dask_counts.py")
    example = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(example)
    rows, partitions, lam = 200_001, 7, 3.0
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False, dashboard_address=None) as cluster:
        with distributed.Client(cluster, timeout=60) as client:
            values, counts = example.cluster_counts(client, rows, partitions, lam, seed=5)
    data = np.concatenate([np.random.default_rng(5 * 1000003 + k).poisson(lam, size=rows // partitions + (k < rows % partitions))
                           for k in range(partitions)])
    expected_values, expected_counts = np.unique(data, return_counts=True)
    np.testing.assert_array_equal(values, expected_values)
    np.testing.assert_array_equal(counts, expected_counts)
    a = bandcore.ks_1samp_counts(values, "poisson", args=(lam,), counts=counts)
    b = bandcore.ks_1samp(data, "poisson", args=(lam,))
    assert (a.statistic, a.pvalue) == (b.statistic, b.pvalue)
