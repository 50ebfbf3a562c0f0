import os
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def bandprob():
    """The bandprob program of the same CMake build (scripts/test_python.sh points here)."""
    candidates = [os.environ.get("BANDCORE_BANDPROB", ""), ROOT / "build/python-cmake/apps/bandprob",
                  ROOT / "build/apps/bandprob"]
    for candidate in candidates:
        if candidate and Path(candidate).is_file():
            return str(candidate)
    pytest.skip("bandprob is not built (set BANDCORE_BANDPROB)")
