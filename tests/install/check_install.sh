#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds and runs a small consumer program
# against it twice: through find_package(bandcore) and through pkg-config; and a C program
# through the C interface, with the C compiler and pkg-config. Every version the
# installed copy shows (the programs' --version, the header, the CMake package, the pkg-config
# file) and the R package's DESCRIPTION must be the CMake project's.
# Usage: check_install.sh <build-dir> <source-dir> <project-version>
set -euo pipefail
build_dir=$1
source_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" > "$work/install.log"
for f in bin/bandrun bin/bandrun_mc bin/bandprob share/man/man1/bandrun.1 share/man/man1/bandrun_mc.1 \
         include/bandcore/two_sided_noncrossing_probability.hpp include/bandcore/bandcore.h; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
libdir=$(dirname "$(find "$work/prefix" -name libbandcore.a | head -n 1)")

# Every installed header compiles in a translation unit of its own, with nothing but the
# installed prefix (and FFTW's and Boost's system headers) on the include path.
headers=$(cd "$work/prefix/include" && find bandcore -name '*.hpp' | sort)
[ -n "$headers" ] || { echo "no headers installed"; exit 1; }
for header in $headers; do
  printf '#include <%s>\n' "$header" > "$work/one_header.cpp"
  c++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$work/prefix/include" "$work/one_header.cpp" ||
    { echo "installed header does not compile on its own: $header"; exit 1; }
done
# The C interface's header is C99 (and C++ too).
printf '#include <bandcore/bandcore.h>\n' > "$work/c_header.c"
cc -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only -I"$work/prefix/include" "$work/c_header.c" ||
  { echo "installed header does not compile as C99: bandcore/bandcore.h"; exit 1; }
c++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -x c++ -I"$work/prefix/include" "$work/c_header.c" ||
  { echo "installed header does not compile as C++: bandcore/bandcore.h"; exit 1; }
# No installed header may reach into the library's internal folders.
if grep -rn '#include "' "$work/prefix/include/bandcore"; then echo "an installed header includes an internal one"; exit 1; fi

# Outside namespace bandcore the installed library defines the programs' entry points and
# nothing else (docs/architecture.md, "Two interfaces"), so that its internals cannot clash
# with a user's names. Mangled names: _Z<length><name> is a function of the global namespace,
# _ZN<length><name>... a member of a global class (or a global namespace), _ZT[VIST]<length> a
# global class's vtable or type information; std, boost and __gnu_cxx are not the library's.
entry_points="ecdf_crossing_probability ecdf_lower_noncrossing_probability ecdf_lower_noncrossing_probability_n2
ecdf_lower_noncrossing_probability_n2logn ecdf_noncrossing_and_crossing_probability ecdf_noncrossing_probability
ecdf_noncrossing_probability_loop ecdf_noncrossing_probability_reference ecdf_upper_noncrossing_probability
ecdf_upper_noncrossing_probability_n2 ecdf_upper_noncrossing_probability_n2logn
poisson_lower_noncrossing_probability_n2 poisson_lower_noncrossing_probability_n2logn
poisson_process_crossing_probability poisson_process_noncrossing_probability
poisson_process_noncrossing_probability_reference read_boundaries_file read_verified_boundaries_file
string_to_double string_to_long verify_boundary_is_valid"
global_names=$(nm -g --defined-only "$libdir/libbandcore.a" | awk 'NF == 3 { print $3 }' |
  grep -E '^_Z[0-9]|^_ZN[KVrO]*[0-9]|^_ZT[VIST][0-9]' | grep -vE '^_ZN[KVrO]*(8bandcore|5boost|9__gnu_cxx)' |
  sed -E 's/^_Z(N[KVrO]*|T[VIST])?//' | awk '{ match($0, /^[0-9]+/); n = substr($0, 1, RLENGTH); print substr($0, RLENGTH + 1, n) }' |
  sort -u)
unexpected=$(comm -23 <(echo "$global_names") <(echo "$entry_points" | tr ' ' '\n' | grep . | sort -u))
[ -z "$unexpected" ] || { echo "the library defines outside namespace bandcore:" $unexpected; exit 1; }
# The second set: the C interface's functions, unmangled, each a bandcore_ name that the
# installed <bandcore/bandcore.h> declares (the compilers' DW.ref.* helpers are weak, not
# definitions of these types).
c_names=$(nm -g --defined-only "$libdir/libbandcore.a" | awk 'NF == 3 && $2 ~ /^[TDBRS]$/ && $3 !~ /^_Z/ { print $3 }' |
  sort -u)
echo "$c_names" | grep -qx bandcore_version || { echo "the C interface is missing from the library"; exit 1; }
for name in $c_names; do
  case $name in
    bandcore_*) grep -qE "[ *]$name\(" "$work/prefix/include/bandcore/bandcore.h" ||
      { echo "the library defines a C name its C header does not declare: $name"; exit 1; } ;;
    *) echo "the library defines outside namespace bandcore and the C interface: $name"; exit 1 ;;
  esac
done

same_version() {  # what, shown
  [ "$2" = "$version" ] || { echo "version mismatch: $1 says '$2', the CMake project $version"; exit 1; }
}
for program in bandrun bandrun_mc bandprob; do
  same_version "$program --version" "$("$work/prefix/bin/$program" --version | sed -n "s/^$program //p")"
done
same_version "r/bandcore/DESCRIPTION" "$(sed -n 's/^Version: *//p' "$source_dir/r/bandcore/DESCRIPTION")"

# The consumer asks the CMake package for exactly this version.
cmake -S "$source_dir/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DBANDCORE_EXPECTED_VERSION="$version" > "$work/configure.log"
cmake --build "$work/consumer" > "$work/build.log"
output=$("$work/consumer/app")
echo "$output"
same_version "BANDCORE_VERSION" "$(echo "$output" | sed -n 's/^bandcore \([^:]*\):.*/\1/p')"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
same_version "bandcore.pc" "$(pkg-config --modversion bandcore)"
c++ -std=c++17 "$source_dir/tests/install/consumer/main.cpp" -o "$work/app_pkgconfig" $(pkg-config --cflags --libs bandcore)
"$work/app_pkgconfig"
cc -std=c99 -pedantic-errors -Wall -Wextra -Werror "$source_dir/tests/install/consumer/main.c" -o "$work/app_c" \
  $(pkg-config --cflags --libs bandcore)
output=$("$work/app_c")
echo "$output"
same_version "bandcore_version()" "$(echo "$output" | sed -n 's/^bandcore \([^ ]*\) from C:.*/\1/p')"
