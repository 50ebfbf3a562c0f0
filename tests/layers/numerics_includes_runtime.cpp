// Wrong on purpose (see CMakeLists.txt): numerics computes; the threads are runtime's, above it.
#include "runtime/parallel_for.hpp"
