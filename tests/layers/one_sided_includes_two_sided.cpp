// Wrong on purpose (see CMakeLists.txt): one_sided and two_sided stand side by side.
#include "two_sided/merged_bounds.hpp"
