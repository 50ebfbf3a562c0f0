"""Tests of dask arrays, lazily: a result whose numeric fields are dask arrays, computed when the
user computes them. A batch is tested block by block (dask's map_blocks, each block's samples
whole along the test axis); one sample along every axis is reduced to its value counts first
(dask's unique, in the workers), whose exact test is that of the sample, where the test has a
counts form; otherwise it is tested as one block."""

import numpy as np


def _numeric_fields(result):
    """The fields of a result type that are numbers per sample (dask can carry them)."""
    return [f for f in result._fields + result._extra_fields
            if f in ("statistic", "pvalue", "statistic_location", "statistic_level", "statistic_sign", "underflow",
                     "ties")]


def lazy_result(test, samples, axis, keepdims, lazy, counts=None):
    """The result of lazy(*blocks, axis=-1) for dask arrays: per block of the batch (an int axis
    of samples of two or more dimensions), by counts(values, counts) for one 1-D sample where
    counts is given, else on the whole samples as one task."""
    import dask
    import dask.array as da

    arrays = [da.asarray(s) if not hasattr(s, "map_blocks") else s for s in samples]
    fields = _numeric_fields(test.result)
    kinds = {"statistic_sign": np.int64, "underflow": bool, "ties": bool}
    single = len(arrays) == 1
    x = arrays[0]
    ndim = max(a.ndim for a in arrays)
    if isinstance(axis, (int, np.integer)) and not isinstance(axis, (bool, np.bool_)) and ndim >= 2 \
            and not keepdims:
        blocks = _aligned_blocks(arrays, int(axis), ndim)

        def block_fields(*block):
            r = lazy(*block, axis=-1)
            return np.stack([np.asarray(getattr(r, f), dtype=float) for f in fields], axis=-1)

        stacked = da.map_blocks(block_fields, *blocks, dtype=float,
                                chunks=blocks[0].chunks[:-1] + ((len(fields),),))
        columns = {f: stacked[..., i].astype(kinds.get(f, float)) for i, f in enumerate(fields)}
    else:
        if single and counts is not None and (axis is None or x.ndim <= 1) and not keepdims:
            values, found = da.unique(x.ravel(), return_counts=True)
            # dask's unique counts NaN as 0 (NaN != NaN when it merges the blocks' counts):
            # the missing values are counted on their own and stand as one NaN of that count.
            missing = da.isnan(x).sum()
            whole = dask.delayed(_counts_with_missing)(counts, values, found, missing)
        else:
            whole = dask.delayed(lambda *blocks: lazy(*blocks, axis=axis, keepdims=keepdims))(*arrays)
        shape = () if counts is not None and whole is not None and single and (axis is None or x.ndim <= 1) \
            and not keepdims else _result_shape([a.shape for a in arrays], axis, keepdims)
        row = dask.delayed(lambda r: np.stack([np.asarray(getattr(r, f), dtype=float) for f in fields]))(whole)
        stacked = da.from_delayed(row, shape=(len(fields),) + shape, dtype=float)
        columns = {f: stacked[i].astype(kinds.get(f, float)) for i, f in enumerate(fields)}
    others = {f: None for f in test.result._fields + test.result._extra_fields if f not in columns}
    leading = [columns.pop(f) for f in test.result._fields]
    return test.result(*leading, **columns, **others)


def _result_shape(shapes, axis, keepdims):
    """The shape of the result of samples of these shapes (the driver's rule, on shapes only)."""
    from ._axis_nan_policy import axes_argument

    ndim = max(max(len(s) for s in shapes), 1)
    axes = axes_argument(axis, ndim)
    full = [(1,) * (ndim - len(s)) + tuple(s) for s in shapes]
    kept = np.broadcast_shapes(*(tuple(size for a, size in enumerate(s) if a not in axes) for s in full))
    if not keepdims:
        return tuple(kept)
    sizes = iter(kept)
    return tuple(1 if a in axes else next(sizes) for a in range(ndim))


def _aligned_blocks(arrays, axis, ndim):
    """The samples with the test axis last and whole in one chunk, broadcast against each other
    on the other axes and chunked alike there, so that their blocks pair up (map_blocks)."""
    import dask.array as da
    from ._axis_nan_policy import axes_argument

    (axis,) = axes_argument(axis, ndim)
    moved = [da.moveaxis(a.reshape((1,) * (ndim - a.ndim) + a.shape), axis, -1) for a in arrays]
    batch = np.broadcast_shapes(*(m.shape[:-1] for m in moved))
    moved = [da.broadcast_to(m, batch + m.shape[-1:]) for m in moved]
    chunks = moved[0].rechunk({ndim - 1: -1}).chunks[:-1]
    return [m.rechunk(chunks + (m.shape[-1],)) for m in moved]


def _counts_with_missing(counts, values, found, missing):
    """counts(values, found) with the NaN entries replaced by one NaN counted `missing` times."""
    known = ~np.isnan(values)
    values, found = values[known], found[known]
    if missing:
        values, found = np.append(values, np.nan), np.append(found, int(missing))
    return counts(values, found)
