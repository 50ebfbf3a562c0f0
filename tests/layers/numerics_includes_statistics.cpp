// Wrong on purpose (see CMakeLists.txt): numerics lies below statistics and must not see its
// headers.
#include "statistics/ks_band_steps.hpp"
