// Wrong on purpose (see CMakeLists.txt): the C interface converts to and from the public C++
// interface, as a binding does, and sees nothing of src/.
#include "statistics/law_quantile.hpp"
