// The pieces of the extension hydran._hydran, each defined in its own file
// and put together by module.cpp.
#pragma once

#include <pybind11/pybind11.h>

#include "hydran/hydran.h"

namespace hydran::python {

// The class _hydran.Network over hydran::Network.
void bind_network(pybind11::module_& m);

// A run's results as a dict of NumPy arrays (one row per solution), with
// the notes and the report: results_binding.cpp says which keys.
pybind11::dict results_to_dict(const Results& results);
pybind11::dict steady_to_dict(const SteadySolution& solution);

}  // namespace hydran::python
