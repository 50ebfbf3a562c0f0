// bandcore._core: the compiled half of the Python package. The pure-Python modules of
// bandcore build scipy's interface on it; this module only exposes libbandcore.

#include <bandcore/bandcore_version.hpp>

#include "bindings.hpp"

PYBIND11_MODULE(_core, m) {
    m.doc() = "Bindings of libbandcore: distributions, exact KS probabilities, boundary-crossing probabilities";
    m.attr("__version__") = BANDCORE_VERSION;
    bandcore_python::bind_distribution(m);
    bandcore_python::bind_ks(m);
    bandcore_python::bind_ks_2samp(m);
    bandcore_python::bind_crossing(m);
    bandcore_python::bind_sup(m);
    bandcore_python::bind_ell(m);
}
