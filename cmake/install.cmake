# Installs libbandcore.a with its public headers (under include/bandcore), the programs with
# their manual pages, a CMake package (bandcore::bandcore) and a pkg-config file.
#
# Install components, which the Debian packages (cmake/debian_packages.cmake) follow:
#   programs     bandrun, bandrun_mc, bandprob                      -> package bandcore
#   manuals      their manual pages, as written                     (gzipped in the package)
#   development  the library, headers, CMake package, pkg-config    -> package libbandcore-dev
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The public headers are exactly those under include/bandcore (the C++ ones and the C
# interface's bandcore.h); the internal ones stay in src/.
install(DIRECTORY include/bandcore DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/generated/bandcore/bandcore_version.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bandcore COMPONENT development)

install(TARGETS bandcore EXPORT bandcoreTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS bandrun bandrun_mc bandprob RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
set(bandcore_manual_pages docs/man/bandrun.1 docs/man/bandrun_mc.1 docs/man/bandprob.1)
install(FILES ${bandcore_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manuals)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/bandcore)
install(EXPORT bandcoreTargets NAMESPACE bandcore:: DESTINATION ${config_dir} COMPONENT development)
configure_package_config_file(cmake/bandcoreConfig.cmake.in ${PROJECT_BINARY_DIR}/bandcoreConfig.cmake
  INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/bandcoreConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/bandcoreConfig.cmake ${PROJECT_BINARY_DIR}/bandcoreConfigVersion.cmake
  DESTINATION ${config_dir} COMPONENT development)

# A C program that links the library (through <bandcore/bandcore.h>) links the C++ runtime the
# library was built with as well; pkg-config's Libs name it.
set(BANDCORE_CXX_RUNTIME "")
foreach(runtime IN ITEMS stdc++ c++)
  if(runtime IN_LIST CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
    set(BANDCORE_CXX_RUNTIME " -l${runtime}")
    break()
  endif()
endforeach()

# The prefix is substituted at install time, so that --prefix decides it.
install(CODE "
  set(BANDCORE_CXX_RUNTIME \"${BANDCORE_CXX_RUNTIME}\")
  set(CMAKE_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/bandcore.pc.in\" \"${PROJECT_BINARY_DIR}/bandcore.pc\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/bandcore.pc\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
" COMPONENT development)

include(cmake/debian_packages.cmake)
