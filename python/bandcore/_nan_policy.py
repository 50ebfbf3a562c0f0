"""The library's one policy on missing (NaN) and infinite sample values, as scipy's nan_policy:
'omit' (the default here, as R's ks.test drops NA): NaN values are dropped, with one
MissingValueWarning per call; 'raise': a NaN is a ValueError; 'propagate' (scipy's default): a
sample holding NaN gives NaN. An infinite value is a ValueError under every policy."""

import warnings

import numpy as np

from . import _core

NAN_POLICIES = ("omit", "raise", "propagate")


class MissingValueWarning(UserWarning):
    """Missing values (NaN) were dropped from the sample (nan_policy='omit')."""


def split_missing(x, axis, nan_policy):
    """(x, rows): x as given when it holds no NaN (rows None); else rows, the list of the
    1-D samples along axis (the NaN dropped for 'omit', None for a sample that gives NaN under
    'propagate'), with the batch's shape as rows.shape. The library checks the values (and
    the policy's name) first."""
    x = np.asarray(x, dtype=float)
    if not isinstance(nan_policy, str) or nan_policy not in NAN_POLICIES:
        raise ValueError(f"nan_policy must be 'omit', 'raise' or 'propagate', not {nan_policy!r}")
    _, dropped, _, notice = _core.apply_nan_policy(np.ascontiguousarray(x.ravel()), nan_policy)
    if not np.isnan(x).any():
        return x, None
    if nan_policy == "omit":
        warnings.warn(notice, MissingValueWarning, stacklevel=3)
    if axis is None or x.ndim <= 1:
        samples = [x.ravel()]
        shape = ()
    else:
        moved = np.moveaxis(x, axis, -1)
        shape = moved.shape[:-1]
        samples = list(moved.reshape(-1, moved.shape[-1]))
    rows = np.empty(len(samples), dtype=object)
    for i, row in enumerate(samples):
        missing = np.isnan(row)
        rows[i] = None if (missing.any() and nan_policy == "propagate") else row[~missing]
    return x, rows.reshape(shape).view(BatchRows) if shape else rows


def each_sample(rows, test, result_type):
    """test(sample) for each entry of rows (None gives NaN), as one result: the test's own for a
    single sample, arrays of the batch's shape for several."""
    flat = rows.ravel()
    nan = result_type(np.nan, np.nan, statistic_location=np.nan, statistic_sign=0, warnings=(), underflow=False,
                      diagnostics=None)
    results = [nan if row is None else test(row) for row in flat]
    if rows.ndim == 0 or (rows.ndim == 1 and rows.shape[0] == 1 and not isinstance(rows, BatchRows)):
        return results[0]

    def stacked(name, dtype=None):
        if dtype is not None:
            return np.array([getattr(r, name) for r in results], dtype=dtype).reshape(rows.shape)
        out = np.empty(len(results), dtype=object)
        out[:] = [getattr(r, name) for r in results]
        return out.reshape(rows.shape)

    return result_type(stacked("statistic", float), stacked("pvalue", float),
                       statistic_location=stacked("statistic_location", float),
                       statistic_sign=stacked("statistic_sign", int), warnings=stacked("warnings"),
                       underflow=stacked("underflow", bool), diagnostics=stacked("diagnostics"))


class BatchRows(np.ndarray):
    """The rows of a batch (a 1-D array of samples even when the batch holds one)."""
