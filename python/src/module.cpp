// hydran._hydran: the library's networks and runs for the package hydran,
// whose own modules give them their Python (and pandas) shape.
#include <pybind11/pybind11.h>

#include "bindings.h"

namespace py = pybind11;

PYBIND11_MODULE(_hydran, m) {
    m.doc() = "HYDRAN's library, as the package hydran uses it (use hydran, not this module).";
    // The library's errors carry the report's message; hydran.Error is this
    // class, so that a caller catches one exception for every refusal.
    py::register_exception<hydran::Error>(m, "Error", PyExc_RuntimeError);
    hydran::python::bind_network(m);
    hydran::python::bind_sweep(m);
}
