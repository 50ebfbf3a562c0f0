#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs the main job: bandrun replicates Table 18
# (P(D_n >= 2/sqrt(n)) for n = 20 ... 140) in the working directory run/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
mkdir -p run
cd run
../build/bandrun Table18 Boundary_Crossing_Time.txt
echo "Result file: $(pwd)/Table_18.txt"
cat Table_18.txt
