// Within the rules (see CMakeLists.txt): with the public include path alone, the public
// headers and the generated version header are found.
#include <bandcore/bandcore.hpp>
#include <bandcore/bandcore_version.hpp>
