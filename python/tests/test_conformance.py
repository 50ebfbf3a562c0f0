"""The shared conformance table of the KS law and test (tests/data/conformance.tsv, from closed
forms, exact sums and enumeration), run through the public Python API."""

import csv
import warnings
from pathlib import Path

import numpy as np
import pytest
from scipy import stats

import bandcore

TABLE = Path(__file__).resolve().parents[2] / "tests" / "data" / "conformance.tsv"


def _rows():
    with open(TABLE, newline="") as table:
        lines = [line for line in table if line.strip() and not line.startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t"))


ROWS = _rows()

# The F of a row as Python users write it as code.
FUNCTIONS = {"binomial:3,0.5": lambda t: stats.binom.cdf(t, 3, 0.5)}


def _compute(row):
    n, F, side, argument = int(row["n"]), row["distribution"], row["alternative"], row["argument"]
    function = row["function"]
    if function.startswith("fit_"):  # the distribution column names a family
        sample = np.array(argument.split(), dtype=float)
        return bandcore.fit_distribution(sample, F)[1][int(function[4:]) - 1]
    if function.startswith("ellband_"):  # argument "ALPHA K"
        alpha, K = argument.split()
        band = bandcore.ell_band(n, int(K), float(alpha))
        return band.gamma if function == "ellband_gamma" else band.coverage
    if function == "kstest_error":
        with pytest.raises(ValueError) as refused:
            bandcore.ks_1samp(np.array(argument.split(), dtype=float), F, alternative=side)
        assert str(refused.value) == row["source"]
        return float(row["expected"])
    if function.startswith("kstest_"):
        sample = np.array(argument.split(), dtype=float)
        assert np.count_nonzero(~np.isnan(sample)) == n
        if function == "kstest_pvalue_as_function":
            return bandcore.ks_1samp(sample, FUNCTIONS[F], alternative=side).pvalue
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", bandcore.MissingValueWarning)  # the NaN dropped, as the row says
            result = bandcore.ks_1samp(sample, F, alternative=side, nan_policy="omit")
        return result.statistic if function == "kstest_statistic" else result.pvalue
    if function == "asymptotic_sf":
        return float(bandcore.ks_asymptotic_sf(n, float(argument), alternative=side))
    if function.startswith("suptest_"):  # suptest_statistic_S, suptest_pvalue_S
        _, kind, statistic = function.split("_", 2)
        result = bandcore.sup_test(np.array(argument.split(), dtype=float), F, statistic=statistic, alternative=side)
        return result.statistic if kind == "statistic" else result.pvalue
    law, x = bandcore.ks_dist(n, F, alternative=side), float(argument)
    calls = {"sf": law.sf, "cdf": law.cdf, "log_sf": law.logsf, "isf": law.isf, "quantile": law.ppf,
             "isf_infimum": lambda q: law.isf(q, rule="infimum")}
    return calls[function](x)


def test_the_table_is_there():
    assert len(ROWS) > 40 and {row["function"] for row in ROWS} >= {"sf", "isf_infimum", "kstest_pvalue", "fit_1"}


@pytest.mark.parametrize("row", ROWS, ids=[f"{r['function']}-{r['n']}-{r['distribution']}-{r['alternative']}-"
                                           f"{r['argument'][:20]}" for r in ROWS])
def test_conformance_row(row):
    expected, tolerance = float(row["expected"]), float(row["tolerance"])
    got = _compute(row)
    if np.isnan(expected):
        return  # a refusal, checked in _compute
    assert abs(got - expected) <= tolerance * abs(expected), f"{got!r} against {expected!r} ({row['source']})"
