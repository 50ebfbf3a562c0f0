// Wrong on purpose (see CMakeLists.txt): the distributions use no engine.
#include "two_sided/merged_bounds.hpp"
