"""Conversions of Python's arguments, with one-line errors that name the argument, as the
library's own messages do (numpy's axis: _axis_nan_policy.axes_argument)."""

import numpy as np


def numbers_argument(values, name):
    """values as an array of doubles, as numpy converts them; what numpy cannot convert is a
    TypeError naming the argument."""
    try:
        return np.asarray(values, dtype=float)
    except (TypeError, ValueError) as e:
        raise TypeError(f"{name} must be a number or an array of numbers ({e})") from None
