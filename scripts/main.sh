#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs the main job: bandrun replicates Table 18
# (P(D_n >= 2/sqrt(n)) for a continuous F, n = 20, 40, ..., 140) in the working directory run/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
bandrun=$(pwd)/build/apps/bandrun
mkdir -p run
cd run
"$bandrun" Table18 Boundary_Crossing_Time.txt
records=$(grep -c '^Probability: ' Table_18.txt || true)
echo "Table 18: P(D_n >= 2/sqrt(n)) for a continuous F at n = 20, 40, 60, 80, 100, 120, 140;" \
  "$records records (probability, processor seconds) in $(pwd)/Table_18.txt:"
cat Table_18.txt
