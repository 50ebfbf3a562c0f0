#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: the bugprone-* and performance-* checks, every finding an
# error) over the library and the programs, with the compile commands of a configured build.
# Usage: scripts/clang_tidy.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
command -v clang-tidy > /dev/null || { echo "clang-tidy is not installed"; exit 1; }
[ -f "$build_dir/compile_commands.json" ] || { echo "no $build_dir/compile_commands.json: configure first"; exit 1; }
mapfile -t files < <(git ls-files 'src/*.cpp' 'apps/*.cpp')
# One process per file, as many at once as there are cores.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build_dir" --quiet 2> /dev/null
echo "clang-tidy: ${#files[@]} files clean"
