# The warning set of every target of the project, clean under -Werror in CI. -Wshadow=local
# and -Wold-style-cast find real faults (a local that hides another, a cast that drops const
# or reinterprets silently); parameters named after the member they set are the classes' own
# convention, so member shadowing is not flagged. -Wsign-conversion is left out: every engine indexes vectors
# with int counts bounded by asserted sizes, and the casts it would ask for hide the few
# conversions that matter instead of finding them. -Wnull-dereference is left out for GCC's
# false reports on freshly sized vectors at -O2.
add_compile_options(-Wall -Wextra -Wshadow=local -Wcast-align -Wimplicit-fallthrough -Wformat=2 -Wmisleading-indentation
                    -Wduplicated-cond -Wlogical-op
                    # C++'s own (the C interface's test is C).
                    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>
                    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>)
if(BANDCORE_WERROR)
  add_compile_options(-Werror)
endif()
# Under AddressSanitizer's instrumentation GCC 12 reports libstdc++'s own std::regex internals
# (std::function members of its automaton) as maybe-uninitialized; the uninstrumented build
# keeps that warning, as an error in CI, for the project's code.
if(BANDCORE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()
