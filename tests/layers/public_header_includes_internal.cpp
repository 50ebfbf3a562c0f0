// Wrong on purpose (see CMakeLists.txt): a public header sees nothing of src/, so that it
// compiles where it is installed.
#include "io/input_text.hpp"
