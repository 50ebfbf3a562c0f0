#!/usr/bin/env bash
# Fails when a C or C++ file of the project differs from what clang-format (.clang-format) makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "clang-format is not installed"; exit 1; }
# RcppExports.cpp is written by Rcpp::compileAttributes, in its own layout.
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.c' '*.h' | grep -v '/RcppExports\.cpp$')
clang-format --dry-run --Werror "${files[@]}"
echo "clang-format: ${#files[@]} files formatted"
