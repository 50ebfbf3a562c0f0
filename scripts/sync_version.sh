#!/usr/bin/env bash
# The version lives in one place, the project(... VERSION ...) line of CMakeLists.txt. The
# headers, the pkg-config file, the CMake package, the programs' --version, the Python package
# and the Debian packages take it from the build; R reads its DESCRIPTION before any build
# step, so this script copies the version there. Run it after changing CMakeLists.txt; the
# install test fails while the two differ.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(bandcore VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "sync_version.sh: no project(bandcore VERSION ...) line in CMakeLists.txt" >&2; exit 1; }
sed -i "s/^Version: .*/Version: $version/" r/bandcore/DESCRIPTION
echo "version $version"
