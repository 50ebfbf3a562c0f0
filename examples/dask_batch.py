"""A large batch of exact KS tests on a dask.distributed cluster.

Every task is one block of rows, tested by bandcore's batch call (C++ threads, GIL released);
the blocks are spread over the cluster's workers and gathered in order.

    python3 examples/dask_batch.py                      # a LocalCluster on this machine
    python3 examples/dask_batch.py tcp://scheduler:8786 # an existing cluster
"""

import sys

import numpy as np

import bandcore


def test_block(block, cdf, args, workers):
    return bandcore.ks_1samp(block, cdf, args, axis=1, workers=workers).pvalue


def ks_pvalues(client, samples, cdf, args=(), rows_per_task=1000, threads_per_task=1):
    """p-values of the rows of `samples` (one sample per row) against cdf, computed on the cluster."""
    samples = np.asarray(samples, dtype=float)
    blocks = [samples[i:i + rows_per_task] for i in range(0, samples.shape[0], rows_per_task)]
    futures = [client.submit(test_block, client.scatter(block), cdf, args, threads_per_task, pure=False)
               for block in blocks]
    return np.concatenate(client.gather(futures))


def main(address=None, rows=100_000, n=100):
    from dask.distributed import Client, LocalCluster

    cluster = None if address else LocalCluster(n_workers=2, threads_per_worker=2)
    with Client(address or cluster) as client:
        samples = np.random.default_rng(1).poisson(3, size=(rows, n))
        pvalues = ks_pvalues(client, samples, "poisson", (3,), rows_per_task=5000)
        print(f"{rows} exact KS tests (n = {n}, Poisson(3)) on {len(client.scheduler_info()['workers'])} workers: "
              f"rejected at 5%: {np.mean(pvalues < 0.05):.4f}")
    if cluster is not None:
        cluster.close()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else None)
