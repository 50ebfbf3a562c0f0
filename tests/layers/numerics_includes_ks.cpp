// Wrong on purpose (see CMakeLists.txt): numerics lies below ks and must not see its headers.
#include "ks/ks_band_steps.hpp"
