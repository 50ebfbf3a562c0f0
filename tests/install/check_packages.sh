#!/usr/bin/env bash
# Installs each package that scripts/package.sh made into a throw-away place, never into the
# machine's system, and answers one KS question through each installed copy: the Debian
# packages unpacked (dpkg -x) into a temporary root, whose bandprob runs and whose library a
# CMake consumer and a C program (through pkg-config) link; the wheel into a fresh venv; the R source package into a temporary
# library, built against the unpacked Debian package through pkg-config alone.
# Usage: tests/install/check_packages.sh [dist-dir (dist)]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(cd "${1:-$source_dir/dist}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# P(D_25 >= 0.2) under Binomial(3, 1/2): 0.04685002121324966, the sum over the 3276 multinomial
# counts whose statistic reaches 0.2, in exact rationals. Each copy must give it to 1e-14.
expected=0.04685002121324966
check() {  # what, value
  awk -v v="$2" -v e="$expected" 'BEGIN { d = v - e; if (d < 0) d = -d; exit !(v != "" && d <= 1e-14 * e) }' ||
    { echo "$1: P(D_25 >= 0.2) = '$2', expected $expected" >&2; exit 1; }
  echo "$1: P(D_25 >= 0.2) = $2"
}
one() {  # the single file of dist matching a pattern
  local matches=("$dist"/$1)
  [ ${#matches[@]} -eq 1 ] && [ -f "${matches[0]}" ] || { echo "dist/ has no single $1" >&2; exit 1; }
  echo "${matches[0]}"
}

# Debian packages.
root=$work/root
for deb in "$(one 'bandcore_*.deb')" "$(one 'libbandcore-dev_*.deb')"; do dpkg -x "$deb" "$root"; done
check "Debian package, bandprob" \
  "$("$root/usr/bin/bandprob" ks 25 0.2 --dist binomial:3,0.5 --json | sed -n 's/.*"p_value": \([^,]*\),.*/\1/p')"
pc_dir=$(dirname "$(find "$root" -name bandcore.pc)")
cmake -S "$source_dir/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root/usr" > /dev/null
cmake --build "$work/consumer" > /dev/null
echo "Debian package, C++ consumer: $("$work/consumer/app")"
# A C program through the C interface, with the C compiler and the package's pkg-config file.
cc -std=c99 "$source_dir/tests/install/consumer/main.c" -o "$work/app_c" \
  $(PKG_CONFIG_PATH="$pc_dir" PKG_CONFIG_SYSROOT_DIR="$root" pkg-config --cflags --libs bandcore)
echo "Debian package, C consumer: $("$work/app_c")"

# Python wheel, into a venv that sees Debian's numpy and scipy and nothing of the checkout.
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index "$(one 'bandcore-*.whl')"
check "Python wheel" "$(cd "$work" && "$work/venv/bin/python" -c \
  'import bandcore; print(repr(bandcore.ks_dist(25, "binomial:3,0.5").sf(0.2)))')"

# R source package: a plain R CMD INSTALL. The unpacked root stands for /, so pkg-config is
# pointed at it; on a machine with the Debian package installed, nothing needs to be set.
mkdir -p "$work/rlib"
env -u BANDCORE_PREFIX PKG_CONFIG_PATH="$pc_dir" PKG_CONFIG_SYSROOT_DIR="$root" \
  R CMD INSTALL --library="$work/rlib" "$(one 'bandcore_*.tar.gz')" > "$work/r-install.log" 2>&1 ||
  { cat "$work/r-install.log"; exit 1; }
check "R package" "$(cd "$work" && R_LIBS="$work/rlib" Rscript -e \
  'library(bandcore); cat(format(pks(0.2, 25, bandcore_distribution("binomial:3,0.5"), lower.tail = FALSE), digits = 17))')"
echo "packages: all installed and answered"
