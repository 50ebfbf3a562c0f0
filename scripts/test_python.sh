#!/usr/bin/env bash
# Builds and installs the Python package into a venv over Debian's Python (whose numpy, scipy,
# pytest, hypothesis, matplotlib and dask come from Debian: nothing is downloaded), then runs
# its test suite. BANDCORE_BUILD_DIR: the CMake build with bandprob (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
venv=$root/build/python-venv
cmake_build=$root/build/python-cmake

# Debian's interpreter on purpose: a python3 earlier on PATH may lack Debian's packages.
if [ ! -x "$venv/bin/python" ]; then
  /usr/bin/python3 -m venv --system-site-packages "$venv"
fi
BANDCORE_CMAKE_BUILD_DIR=$cmake_build CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-deps --no-index ./python

# The command-line program the tests compare against, from the same sources.
cmake --build "$cmake_build" --target bandprob -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >/dev/null
export BANDCORE_BANDPROB=$cmake_build/apps/bandprob
export MPLBACKEND=Agg

# From outside the source tree, so that the installed package is the one tested.
cd "$root/build"
status=0
"$venv/bin/python" -m pytest -q -rs -p no:cacheprovider "$root/python/tests" || status=$?
if [ "$status" -eq 5 ]; then
  echo "test_python.sh: pytest collected no tests" >&2
  exit 1
fi
exit "$status"
