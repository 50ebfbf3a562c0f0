"""The exact KS test of data that does not fit one machine's memory: the workers of a dask
cluster count the values of their partitions, only those counts cross the network, and the
client sums them and runs the exact test (bandcore.ks_1samp_counts) on the counts alone.

    python3 examples/dask_counts.py [ROWS] [PARTITIONS]

On a real cluster, replace the LocalCluster by the address of the scheduler
(distributed.Client("tcp://scheduler:8786")) and partition_counts by the reading of each
partition (a file, a table's slice): the client receives, per partition, two arrays as long
as the partition's distinct values, never the rows.
"""

import sys
import time

import numpy as np

import bandcore


def partition_counts(seed, rows, lam):
    """The distinct values of one partition and how often each occurs (here the partition is
    generated on the worker: Poisson(lam) counts, seeded by the partition's number)."""
    values = np.random.default_rng(seed).poisson(lam, size=rows)
    return np.unique(values, return_counts=True)


def merged(parts):
    """The counts of several partitions summed value by value."""
    values = np.unique(np.concatenate([v for v, _ in parts]))
    counts = np.zeros(values.size, dtype=np.int64)
    for v, c in parts:
        counts[np.searchsorted(values, v)] += c
    return values, counts


def cluster_counts(client, rows, partitions, lam, seed=1):
    """The value counts of `rows` rows in `partitions` partitions, counted on the workers and
    summed there in a tree, so that the client receives one pair of short arrays."""
    sizes = [rows // partitions + (1 if k < rows % partitions else 0) for k in range(partitions)]
    futures = client.map(partition_counts, [seed * 1000003 + k for k in range(partitions)], sizes,
                         [lam] * partitions, pure=False)
    while len(futures) > 1:  # pairwise sums on the workers
        futures = [client.submit(lambda *parts: merged(parts), *futures[i:i + 8]) for i in range(0, len(futures), 8)]
    return futures[0].result()


def main():
    from dask import distributed

    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 10**8
    partitions = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    lam = 3.0
    start = time.perf_counter()
    with distributed.LocalCluster(processes=True, threads_per_worker=1, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            values, counts = cluster_counts(client, rows, partitions, lam)
    counted = time.perf_counter()
    result = bandcore.ks_1samp_counts(values, "poisson", args=(lam,), counts=counts)
    done = time.perf_counter()
    print(f"{rows} rows, {values.size} distinct values: D = {result.statistic:.6g}, p = {result.pvalue:.6g}")
    print(f"counts on the cluster {counted - start:.2f} s, exact test in the client {done - counted:.3f} s")


if __name__ == "__main__":
    main()
