#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
./build/bench/bandcore_benchmarks --benchmark_filter='BM_KSBand/1000/'
