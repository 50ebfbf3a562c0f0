"""examples/dask_batch.py on a small in-process cluster gives the single-process results."""

import importlib.util

import numpy as np
import pytest

from conftest import ROOT

import bandcore

distributed = pytest.importorskip("dask.distributed")


def test_dask_batch_matches_single_process():
    spec = importlib.util.spec_from_file_location("dask_batch", ROOT / "examples" / "dask_batch.py")
    example = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(example)
    samples = np.random.default_rng(11).poisson(2.5, size=(600, 40))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False, dashboard_address=None) as cluster:
        with distributed.Client(cluster, timeout=60) as client:
            pvalues = example.ks_pvalues(client, samples, "poisson", (2.5,), rows_per_task=100, threads_per_task=2)
    np.testing.assert_array_equal(pvalues, bandcore.ks_1samp(samples, "poisson", (2.5,), axis=1).pvalue)
