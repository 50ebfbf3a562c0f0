# Two Debian packages, made by 'cpack -G DEB' from a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh):
#   bandcore         the programs and their manual pages
#   libbandcore-dev  the static library, headers, CMake package and pkg-config file
# Each carries the files Debian asks of every package under /usr/share/doc/<package>: the
# copyright in the machine-readable format and the changelog, gzipped with -9n, as are the
# manual pages. These are installed only into the packages (EXCLUDE_FROM_ALL), not by a plain
# 'cmake --install'.

set(debian_revision 1)
set(debian_maintainer "bandcore developers <bandcore@example.org>")
set(debian_staging ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${debian_staging})

function(bandcore_gzip source target)
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${source} failed: ${status}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# The changelog's date is the source's (SOURCE_DATE_EPOCH, which scripts/package.sh takes from
# the last commit), so that the same checkout gives the same packages.
string(TIMESTAMP debian_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/debian/changelog.in ${debian_staging}/changelog.Debian @ONLY)
bandcore_gzip(${debian_staging}/changelog.Debian ${debian_staging}/changelog.Debian.gz)

set(debian_manual_pages)
foreach(page ${bandcore_manual_pages})
  get_filename_component(name ${page} NAME)
  bandcore_gzip(${PROJECT_SOURCE_DIR}/${page} ${debian_staging}/${name}.gz)
  list(APPEND debian_manual_pages ${debian_staging}/${name}.gz)
endforeach()
install(FILES ${debian_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs EXCLUDE_FROM_ALL)

foreach(component_package programs:bandcore development:libbandcore-dev)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES cmake/debian/copyright ${debian_staging}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bandcore)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${debian_maintainer})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debian_revision})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${debian_maintainer})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME bandcore)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION math)
# libc6, libstdc++6, libgcc-s1 and libfftw3-double3, from the programs' own dynamic links.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
  "exact Kolmogorov-Smirnov tests and boundary-crossing probabilities
bandprob computes the probability that the empirical distribution function of
n uniform samples, or a homogeneous Poisson process, stays between two
boundaries, and on it exact Kolmogorov-Smirnov p-values, critical values,
confidence bands and power for continuous, purely discrete and mixed
hypothesised distributions. bandrun replicates published tables of the
distribution of the Kolmogorov-Smirnov statistic; bandrun_mc estimates
crossing probabilities by simulation.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libbandcore-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Linking the static library needs FFTW's development files (its pkg-config file and CMake
# package both ask for fftw3).
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libfftw3-dev, pkg-config")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS bandcore)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "exact boundary-crossing probabilities and KS tests (development files)
The C++17 library behind the bandcore programs: the probability that the
empirical distribution function of n uniform samples, or a homogeneous Poisson
process, stays between two boundaries, and exact Kolmogorov-Smirnov p-values
for continuous, purely discrete and mixed distributions. This package holds
the static library, its headers, a CMake package (bandcore::bandcore) and a
pkg-config file.")

include(CPack)
