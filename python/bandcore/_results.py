"""Results as scipy.stats gives them: a tuple of the leading fields (statistic, pvalue), so that
``statistic, pvalue = result`` and ``result == tuple(result)`` hold, with the other fields as
read-only attributes outside the tuple, all of them in ``_asdict()`` (the type of scipy's
KstestResult, which its tests return)."""


def result_type(name, fields, extra_fields, doc, base=tuple, optional=()):
    """A tuple subclass `name` (of `base`, tuple or another result type) holding `fields` (in
    the tuple) and `extra_fields` (attributes, given as keywords and required, but for those in
    `optional`, None when not given); pickles and copies as scipy's results do."""
    fields, extra_fields = tuple(fields), tuple(extra_fields) + tuple(optional)

    def __new__(cls, *values, **extras):
        if len(values) != len(fields):
            raise TypeError(f"{name} takes {len(fields)} values ({', '.join(fields)}), not {len(values)}")
        return tuple.__new__(cls, values)

    def __init__(self, *values, **extras):
        extras = {**{key: None for key in optional}, **extras}
        missing = [key for key in extra_fields if key not in extras]
        unknown = [key for key in extras if key not in extra_fields]
        if missing or unknown:
            raise TypeError(f"{name}: missing {missing}, unexpected {unknown}")
        self.__dict__.update(extras)

    def __setattr__(self, key, value):
        raise AttributeError(f"can't set attribute {key!r} of {name}")

    def __repr__(self):
        # scipy's repr: every field of its result; the extras of ours beyond scipy's are
        # attributes, shown by _asdict().
        shown = fields + tuple(key for key in extra_fields if key in ("statistic_location", "statistic_sign"))
        values = self._asdict()
        return f"{name}(" + ", ".join(f"{key}={values[key]!r}" for key in shown) + ")"

    def _asdict(self):
        out = dict(zip(fields, self))
        out.update((key, self.__dict__[key]) for key in extra_fields)
        return out

    def __getnewargs_ex__(self):
        return tuple(self), dict(self.__dict__)

    namespace = {"__doc__": doc, "_fields": fields, "_extra_fields": extra_fields,
                 "__new__": __new__, "__init__": __init__, "__setattr__": __setattr__, "__repr__": __repr__,
                 "_asdict": _asdict, "__getnewargs_ex__": __getnewargs_ex__}
    for index, field in enumerate(fields):
        namespace[field] = property(lambda self, index=index: tuple.__getitem__(self, index))
    for field in extra_fields:
        namespace[field] = property(lambda self, field=field: _extra(self, field))
    cls = type(name, (base,), namespace)
    cls.__module__ = "bandcore"
    return cls


def _extra(result, field):
    try:
        return result.__dict__[field]
    except KeyError:  # a field of a base type that this result does not have
        raise AttributeError(f"{type(result).__name__} has no field {field!r}") from None
