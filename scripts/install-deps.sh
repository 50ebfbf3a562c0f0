#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build needs and the machine lacks.
set -euo pipefail

packages=(cmake g++ make pkg-config libfftw3-dev libgtest-dev libbenchmark-dev libboost-dev nlohmann-json3-dev clang-format clang-tidy clang libclang-rt-14-dev
          r-base-dev r-cran-rcpp r-cran-testthat
          r-cran-broom r-cran-ggplot2  # suggested by the R package: its tests of tidy() and of the band plots
          pybind11-dev python3-pybind11 python3-dev python3-venv python3-pip-whl python3-setuptools python3-wheel
          python3-numpy python3-scipy python3-pytest python3-hypothesis python3-matplotlib python3-distributed python3-pandas
          dpkg-dev file lintian)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
