#!/usr/bin/env bash
# Builds, into dist/ (or the directory given), the packages a user installs without a checkout:
#   bandcore_VERSION-1_ARCH.deb         the programs and their manual pages        (cpack -G DEB)
#   libbandcore-dev_VERSION-1_ARCH.deb  the library, headers, CMake package, .pc   (cpack -G DEB)
#   bandcore-VERSION-TAGS.whl           the Python package            (pip wheel, Debian's Python)
#   bandcore_VERSION.tar.gz             the R source package                        (R CMD build)
# lintian must find no error in the Debian packages. Nothing is installed into the system but
# the build's own Debian packages (scripts/install-deps.sh); tests/install/check_packages.sh
# installs each package into a throw-away place and runs a test through it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dist=${1:-dist}
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
jobs=$(nproc)
# The packages' dates (the Debian changelog's) are the last commit's, not the clock's.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

bash scripts/install-deps.sh
rm -f "$dist"/bandcore_*.deb "$dist"/libbandcore-dev_*.deb "$dist"/bandcore-*.whl "$dist"/bandcore_*.tar.gz

echo "== Debian packages"
deb_build=$root/build-deb
cmake -S . -B "$deb_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBANDCORE_BUILD_TESTS=OFF -DBANDCORE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$deb_build" -j "$jobs" > /dev/null
rm -rf "$deb_build/cpack"
(cd "$deb_build" && cpack -G DEB -B "$deb_build/cpack" > cpack.log) || { cat "$deb_build/cpack.log"; exit 1; }
cp "$deb_build"/cpack/*.deb "$dist"/
# lintian warns of running as root (CI does); its findings are what counts.
lintian --fail-on error --display-info "$dist"/*.deb 2> >(grep -v 'running with root privileges' >&2)

echo "== Python wheel"
venv=$root/build/package-venv
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
BANDCORE_CMAKE_BUILD_DIR=$root/build/python-cmake CMAKE_BUILD_PARALLEL_LEVEL=$jobs \
  "$venv/bin/python" -m pip wheel --quiet --no-build-isolation --no-deps --no-index -w "$dist" ./python

echo "== R source package"
(cd "$dist" && R CMD build --no-build-vignettes "$root/r/bandcore" > /dev/null)

ls -l "$dist"
