"""scipy's conventions for the samples of a test, written once for every test of the package (the
behaviour of scipy.stats' axis_nan_policy tests): `axis` as an int, a tuple of ints or None;
`keepdims`; numpy masked arrays (masked entries are not part of the sample); `nan_policy`,
'propagate' by default (a sample holding NaN gives a NaN result), 'omit' (NaN dropped, with the
library's notice) or 'raise', the names checked by the library's own parser; a slice too small
for its test gives NaN with one SmallSampleWarning per call. A pandas Series (or a DataFrame's
columns) gives its name to the result; a dask array gives a lazy result of dask arrays.

`run` drives a test given as a function of whole rows: rows_test(*rows) takes one (rows, n)
array of finite-or-infinite values per sample (no NaN, every row of one size) and returns the
result's fields as columns, one entry per row. Everything else here is conversion and
presentation: the rules (which policy names exist, what a missing value's notice says, what an
infinite value is, the sentence of an underflow) are the library's."""

import warnings

import numpy as np

from . import _core
from ._arguments import numbers_argument

_AxisError = getattr(np, "exceptions", np).AxisError


class MissingValueWarning(UserWarning):
    """Missing values (NaN) were dropped from the sample (nan_policy='omit')."""


class SmallSampleWarning(UserWarning):
    """A sample of the call was too small for its test (after its NaN or masked values were
    left out): its result is NaN."""


class UnderflowWarning(UserWarning):
    """A p-value is below the smallest normal double and is reported as 0."""


class FitWarning(UserWarning):
    """The sample does not fit F as the exact test assumes: values off the atoms of a discrete
    F, outside its support, ties against a continuous F, or probabilities that were normalised."""


for _warning in (MissingValueWarning, SmallSampleWarning, UnderflowWarning, FitWarning):
    _warning.__module__ = "bandcore"


def nan_policy_argument(nan_policy):
    """The library's name of the policy ('omit', 'raise', 'propagate'); its parser refuses others."""
    return _core.parse_nan_policy(nan_policy)


def axes_argument(axis, ndim):
    """The axes (a tuple, ascending, non-negative) that axis (an int, a tuple of ints, or None for
    all of them) names in data of ndim dimensions; TypeError for anything else, numpy's AxisError
    (a ValueError) for an axis out of range or named twice."""
    if axis is None:
        return tuple(range(ndim))
    given = axis if isinstance(axis, tuple) else (axis,)
    for a in given:
        if isinstance(a, (bool, np.bool_)) or not isinstance(a, (int, np.integer)):
            raise TypeError(f"axis must be an int, a tuple of ints or None, not {type(axis).__name__}")
    span = max(ndim, 1)
    out = []
    for a in given:
        if not -span <= a < span:
            raise _AxisError(f"axis {a} is out of range for data of {span} dimension{'s' if span > 1 else ''} "
                             f"({-span} .. {span - 1})")
        out.append(int(a) % span)
    if len(set(out)) != len(out):
        raise _AxisError(f"axis {axis} names an axis twice")
    return tuple(sorted(out))


def _is_dask(x):
    return type(x).__module__.split(".")[0] == "dask" and hasattr(x, "map_blocks")


class _Sample:
    """One sample argument as numbers: values, the mask of entries left out (or None) and the
    name a pandas object carries."""

    def __init__(self, x, label):
        self.name = None
        self.mask = None
        if hasattr(x, "to_numpy") and hasattr(x, "index") and hasattr(x, "name"):  # a pandas Series
            self.name = x.name
            x = x.to_numpy(dtype=float, na_value=np.nan)
        elif hasattr(x, "to_numpy") and hasattr(x, "columns"):  # a pandas DataFrame: its columns
            self.name = np.array(list(x.columns), dtype=object)
            x = x.to_numpy(dtype=float, na_value=np.nan)
        elif isinstance(x, np.ma.MaskedArray):
            mask = np.ma.getmaskarray(x)
            x = np.ma.getdata(x)
            if mask.any():
                self.mask = mask
        self.values = numbers_argument(x, label)


def _names(samples, batch_shape, keepdims_shape):
    """The result's name: a Series' name, the columns of a DataFrame, (name1, name2) for two."""
    names = [s.name for s in samples]
    if all(n is None for n in names):
        return None
    if len(names) == 1:
        name = names[0]
        if isinstance(name, np.ndarray):  # one per column of a DataFrame (axis 0)
            if name.shape == batch_shape:
                return name.reshape(keepdims_shape) if keepdims_shape is not None else name
            return None
        return name
    return tuple(None if isinstance(n, np.ndarray) else n for n in names)


class Test:
    """How `run` presents one test: its result type, the fields of a result that could not be
    computed (NaN, no sample), the smallest sample it takes, the labels of its samples in
    messages ('data1', 'data2' for two; none for one) and the fields that hold one value for
    the call (given by rows_test as a list of it; a text in `missing` is one too)."""

    def __init__(self, result, missing, minimum=1, labels=(None,), constants=()):
        self.result = result
        self.missing = missing
        self.minimum = minimum
        self.labels = labels
        self.constants = constants


def run(test, samples, rows_test, *, axis=0, nan_policy="propagate", keepdims=False, strict=False, lazy=None,
        counts=None):
    """The result of `test` on the samples (one or two array-likes) by scipy's conventions.
    For dask arrays: lazy(*blocks, axis=..., keepdims=...), the same call on numpy blocks, and
    counts(values, counts), the test's counts form (or None)."""
    policy = nan_policy_argument(nan_policy)
    keepdims = bool(keepdims)
    if any(_is_dask(s) for s in samples):
        from ._lazy import lazy_result

        return lazy_result(test, samples, axis, keepdims, lazy, counts)
    converted = [_Sample(s, label or "x") for s, label in zip(samples, test.labels)]
    ndim = max(max(s.values.ndim for s in converted), 1)
    axes = axes_argument(axis, ndim)
    arrays, masks = [], []
    for s in converted:
        values = s.values.reshape((1,) * (ndim - s.values.ndim) + s.values.shape)
        mask = None if s.mask is None else s.mask.reshape(values.shape)
        kept = [a for a in range(ndim) if a not in axes]
        order = kept + list(axes)
        values = np.transpose(values, order)
        n = int(np.prod(values.shape[len(kept):], dtype=np.int64))
        arrays.append(values.reshape(values.shape[:len(kept)] + (n,)))
        masks.append(None if mask is None else np.transpose(mask, order).reshape(arrays[-1].shape))
    try:
        batch_shape = np.broadcast_shapes(*(a.shape[:-1] for a in arrays))
    except ValueError:
        raise ValueError("the samples' shapes do not broadcast against each other (apart from the axis)") from None
    count = int(np.prod(batch_shape, dtype=np.int64))
    # A sample that is one row for the whole batch stays one row (1, n), which rows_test takes
    # for every row, not copied per row.
    flat = [a.reshape(1, a.shape[-1]) if int(np.prod(a.shape[:-1])) == 1 else
            np.broadcast_to(a, batch_shape + a.shape[-1:]).reshape(count, a.shape[-1]) for a in arrays]
    flat_masks = [None if m is None else m.reshape(1, m.shape[-1]) if int(np.prod(m.shape[:-1])) == 1 else
                  np.broadcast_to(m, batch_shape + m.shape[-1:]).reshape(count, m.shape[-1]) for m in masks]
    keepdims_shape = _full_shape(batch_shape, axes, ndim) if keepdims else None
    columns, notices, small = _columns(test, flat, flat_masks, rows_test, policy, count)
    _present_notices(notices, len(samples))
    if small:
        warnings.warn(f"{small} of {count} samples too small for the test (fewer than {test.minimum} values "
                      "once NaN or masked values are left out): their results are NaN"
                      if count > 1 else f"the sample is too small for the test (fewer than {test.minimum} values "
                      "once NaN or masked values are left out): its result is NaN", SmallSampleWarning, stacklevel=3)
    present_findings(columns, strict)
    shape = keepdims_shape if keepdims_shape is not None else batch_shape
    return _result(test, columns, shape, _names(converted, batch_shape, keepdims_shape))


def _full_shape(batch_shape, axes, ndim):
    """The data's shape with the test axes as 1 and the batch's (broadcast) sizes elsewhere."""
    sizes = iter(batch_shape)
    return tuple(1 if a in axes else next(sizes) for a in range(ndim))


def _columns(test, flat, flat_masks, rows_test, policy, count):
    """The result's columns for every row: the rows without NaN or masked values in one call of
    rows_test, the others by the policy, grouped by their sizes."""
    fields = test.result._fields + test.result._extra_fields
    if all(m is None for m in flat_masks) and not any(np.isnan(a).any() for a in flat):
        if all(a.shape[1] >= test.minimum for a in flat):
            columns = _checked(rows_test(*(np.ascontiguousarray(a) for a in flat)), fields, count)
            return _filled(test, fields, count, [(np.arange(count), columns)]), [], 0
        return _filled(test, fields, count, []), [], count
    notices = [[] for _ in flat]
    kept_rows, small = [], 0
    for row in range(count):
        kept = []
        for k, (a, m) in enumerate(zip(flat, flat_masks)):
            values = a[min(row, a.shape[0] - 1)]
            if m is not None:
                values = values[~m[min(row, m.shape[0] - 1)]]
            try:
                values, _, propagate, notice = _core.apply_nan_policy(np.ascontiguousarray(values), policy)
            except ValueError as e:  # the library's message, with the sample it is about
                where = f"{'pair' if len(flat) > 1 else 'sample'} {row + 1} of {count}: " if count > 1 else ""
                label = f"{test.labels[k]}: " if test.labels[k] else ""
                raise ValueError(f"{where}{label}{e}") from None
            if notice:
                notices[k].append(notice)
            kept.append(None if propagate else values)
        if any(v is None for v in kept):  # NaN under 'propagate'
            kept_rows.append(None)
        elif any(v.size < test.minimum for v in kept):
            kept_rows.append(None)
            small += 1
        else:
            kept_rows.append(kept)
    groups = {}
    for row, kept in enumerate(kept_rows):
        if kept is not None:
            groups.setdefault(tuple(v.size for v in kept), []).append(row)
    found = []
    for rows in groups.values():
        stacked = [np.ascontiguousarray(np.stack([kept_rows[r][k] for r in rows])) for k in range(len(flat))]
        found.append((np.array(rows), _checked(rows_test(*stacked), fields, len(rows))))
    return _filled(test, fields, count, found), notices, small


def _checked(columns, fields, count):
    missing = [f for f in fields if f not in columns]
    assert not missing, missing
    return columns


def _filled(test, fields, count, groups):
    """Columns for all count rows from groups, a list of (rows, their columns): the computed
    rows' values, the missing result elsewhere."""
    out = {}
    for field in fields:
        template = test.missing[field]
        if isinstance(template, str) or field in test.constants:  # one value for the call
            given = groups[0][1][field] if groups else []
            out[field] = [given[0] if len(given) else template]
            continue
        dtype = _dtype(template)
        if len(groups) == 1 and len(groups[0][0]) == count:  # every row computed, in order
            values = groups[0][1][field]
            if dtype != object:
                out[field] = np.asarray(values, dtype=dtype)
            else:
                out[field] = values if isinstance(values, np.ndarray) and values.dtype == object else objects(values)
            continue
        # A field of several numbers per row (SBC's counts) keeps them as a last axis.
        width = (np.shape(groups[0][1][field])[1:] if groups else np.shape(template)) if dtype != object else ()
        column = np.empty((count,) + width, dtype=dtype)
        if dtype == object:
            for i in range(count):
                column[i] = template
        else:
            column[:] = template
        for rows, columns in groups:
            values = columns[field]
            if dtype == object:
                for i, row in enumerate(rows):
                    column[row] = values[i]
            else:
                column[rows] = np.asarray(values, dtype=dtype)
        out[field] = column
    return out


def _dtype(template):
    if isinstance(template, (np.generic, np.ndarray)):
        return template.dtype
    if isinstance(template, (bool, np.bool_)):
        return bool
    if isinstance(template, (int, np.integer)):
        return np.int64
    if isinstance(template, (float, np.floating)):
        return float
    return object


def _present_notices(notices, samples):
    """One MissingValueWarning for the call, with the library's notices."""
    parts = []
    for k, found in enumerate(notices):
        if not found:
            continue
        text = found[0] if len(found) == 1 else f"in {len(found)} samples: " + "; ".join(dict.fromkeys(found))
        parts.append(f"data{k + 1}: {text}" if samples > 1 else text)
    if parts:
        warnings.warn("; ".join(parts), MissingValueWarning, stacklevel=4)


def present_findings(columns, strict, stacklevel=5):
    """The library's findings, each presented once for the call: the fit warnings as one
    FitWarning (strict: one ValueError), a p-value's underflow as one UnderflowWarning, its
    sentence added to the row's warnings."""
    row_warnings = list(columns["warnings"]) if "warnings" in columns else []
    report_fit(row_warnings, strict, stacklevel=stacklevel)
    if "underflow" not in columns:
        return
    underflow = np.asarray(columns["underflow"], dtype=bool)
    if underflow.any():
        sentence = _core.underflow_sentence()
        for row in np.flatnonzero(underflow) if "warnings" in columns else ():
            columns["warnings"][row] = tuple(columns["warnings"][row]) + (sentence,)
        text = sentence if underflow.size == 1 else f"in {int(underflow.sum())} of {underflow.size} samples: {sentence}"
        warnings.warn(text, UnderflowWarning, stacklevel=stacklevel - 1)


def report_fit(row_warnings, strict, stacklevel=3):
    """One FitWarning (or, strict, one ValueError) for the whole call."""
    flagged = [w for w in row_warnings if w]
    if not flagged:
        return
    distinct = list(dict.fromkeys(w for found in flagged for w in found))
    text = "; ".join(distinct)
    if len(row_warnings) > 1:
        text = f"in {len(flagged)} of {len(row_warnings)} samples: {text}"
    if strict:
        raise ValueError(f"the sample does not fit F: {text}")
    warnings.warn(text, FitWarning, stacklevel=stacklevel)


def _result(test, columns, shape, name):
    """The result type of the columns: scalars for one sample, arrays of the shape for a batch."""
    values = {}
    for field, column in columns.items():
        if isinstance(column, list):  # one text for the call
            values[field] = column[0]
        elif shape == ():
            values[field] = column[0].item() if column.dtype != object and column.ndim == 1 else column[0]
        else:
            values[field] = column.reshape(shape + column.shape[1:])
    if "name" in test.result._extra_fields:
        values["name"] = name
    leading = [values.pop(f) for f in test.result._fields]
    return test.result(*leading, **values)


def objects(values):
    """A 1-D object array of the values (tuples stay entries, never a 2-D array)."""
    out = np.empty(len(values), dtype=object)
    for i, value in enumerate(values):
        out[i] = value
    return out
