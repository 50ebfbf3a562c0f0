// Wrong on purpose (see CMakeLists.txt): io uses no other layer.
#include "numerics/compensated_sum.hpp"
