#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The Python package and the R package against the same build.
bash scripts/test_python.sh
# (the R package is skipped with BANDCORE_SKIP_R=1)
[ "${BANDCORE_SKIP_R:-0}" = 1 ] || bash scripts/test_r.sh
