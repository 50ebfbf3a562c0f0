"""Conversions of the arguments that only Python has (numpy's axis), with one-line errors that
name the argument, as the library's own messages do."""

import numpy as np

_AxisError = getattr(np, "exceptions", np).AxisError


def axis_argument(axis, ndim):
    """axis (an int, negative from the end, or None) for data of ndim dimensions (a scalar is a
    sample of one); returns it unchanged. TypeError for anything but an int or None, numpy's
    AxisError (a ValueError) for one out of range."""
    if axis is None:
        return None
    if isinstance(axis, (bool, np.bool_)) or not isinstance(axis, (int, np.integer)):
        raise TypeError(f"axis must be an int or None, not {type(axis).__name__}")
    ndim = max(ndim, 1)
    if not -ndim <= axis < ndim:
        raise _AxisError(f"axis {axis} is out of range for data of {ndim} dimension{'s' if ndim > 1 else ''} "
                         f"({-ndim} .. {ndim - 1})")
    return axis


def numbers_argument(values, name):
    """values as an array of doubles, as numpy converts them; what numpy cannot convert is a
    TypeError naming the argument."""
    try:
        return np.asarray(values, dtype=float)
    except (TypeError, ValueError) as e:
        raise TypeError(f"{name} must be a number or an array of numbers ({e})") from None
