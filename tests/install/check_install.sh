#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds and runs a small consumer program
# against it twice: through find_package(bandcore) and through pkg-config.
# Usage: check_install.sh <build-dir> <source-dir>
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" > "$work/install.log"
for f in bin/bandrun bin/bandrun_mc bin/bandprob share/man/man1/bandrun.1 share/man/man1/bandrun_mc.1 \
         include/bandcore/two_sided_noncrossing_probability.hpp; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
libdir=$(dirname "$(find "$work/prefix" -name libbandcore.a | head -n 1)")

cmake -S "$source_dir/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" > "$work/configure.log"
cmake --build "$work/consumer" > "$work/build.log"
"$work/consumer/app"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
grep -q "^Version: " "$libdir/pkgconfig/bandcore.pc"
c++ -std=c++17 "$source_dir/tests/install/consumer/main.cpp" -o "$work/app_pkgconfig" $(pkg-config --cflags --libs bandcore)
"$work/app_pkgconfig"
