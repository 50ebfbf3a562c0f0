#!/usr/bin/env bash
# Builds and checks the R package r/bandcore against the C++ library: installs the library
# from build/ (configured and built here if absent) into a temporary prefix, then runs
# R CMD build, R CMD check --no-manual (offline) and the package's testthat tests from a
# temporary library, with bandprob as a peer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${BANDCORE_BUILD_DIR:-build}

# The package's copy of the shared conformance table (for tests run from the tarball).
if ! cmp -s tests/data/conformance.tsv r/bandcore/tests/testthat/conformance.tsv; then
  echo "r/bandcore/tests/testthat/conformance.tsv differs from tests/data/conformance.tsv: copy it" >&2
  exit 1
fi

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBANDCORE_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build_dir" -j "${BANDCORE_JOBS:-$(nproc)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

export BANDCORE_PREFIX="$work/prefix"
export BANDCORE_BANDPROB="$root/$build_dir/apps/bandprob"
export _R_CHECK_CRAN_INCOMING_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_FORCE_SUGGESTS_=false
export MAKEFLAGS="-j${BANDCORE_JOBS:-$(nproc)}"

cd "$work"
R CMD build --no-build-vignettes "$root/r/bandcore"
tarball=$(ls bandcore_*.tar.gz)
R CMD check --no-manual "$tarball"
log=bandcore.Rcheck/00check.log
if grep -qE "^Status: .*(ERROR|WARNING)" "$log"; then
  echo "R CMD check reported an ERROR or a WARNING (see above)" >&2
  exit 1
fi

mkdir -p "$work/lib"
R CMD INSTALL --library="$work/lib" "$tarball"
cd "$root/r/bandcore/tests"
R_LIBS="$work/lib" Rscript -e 'library(testthat); library(bandcore); test_dir("testthat", reporter = "summary", stop_on_failure = TRUE)'
echo "R package: all checks passed"
