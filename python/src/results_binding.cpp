// A run's results handed to Python as NumPy arrays, one row per solution
// and one column per element, in the library's element order.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bindings.h"

namespace py = pybind11;

namespace hydran::python {
namespace {

py::array_t<double> table(const Series& s) {
    if (s.values.size() != s.rows * s.columns) throw Error("results of the wrong size");
    py::array_t<double> a({s.rows, s.columns});
    std::copy(s.values.begin(), s.values.end(), a.mutable_data());
    return a;
}

template <class T, class From>
py::array_t<T> column(const std::vector<From>& values) {
    py::array_t<T> a(values.size());
    T* out = a.mutable_data();
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = static_cast<T>(values[i]);
    return a;
}

py::array_t<std::int8_t> states(const std::vector<std::vector<PipeState>>& by_solution, std::size_t pipes) {
    py::array_t<std::int8_t> a({by_solution.size(), pipes});
    std::int8_t* out = a.mutable_data();
    for (const auto& row : by_solution)
        for (std::size_t i = 0; i < pipes; ++i) *out++ = static_cast<std::int8_t>(i < row.size() ? row[i] : PipeState::Open);
    return a;
}

}  // namespace

// Keys: times, simulations, trials, converged (by solution); pipe_flow,
// pipe_velocity, pipe_headloss, pipe_state, junction_head,
// junction_pressure, junction_demand, tank_level, pump_head (solution x
// element); notes (list of (solution, time, text)); report (str).
py::dict results_to_dict(const Results& r) {
    py::dict d;
    d["times"] = column<double>(r.times);
    d["simulations"] = column<std::int32_t>(r.simulations);
    d["trials"] = column<std::int32_t>(r.trials);
    d["converged"] = column<bool>(r.converged);
    d["pipe_flow"] = table(r.pipe_flow);
    d["pipe_velocity"] = table(r.pipe_velocity);
    d["pipe_headloss"] = table(r.pipe_headloss);
    d["pipe_state"] = states(r.pipe_state, r.pipe_flow.columns);
    d["junction_head"] = table(r.junction_head);
    d["junction_pressure"] = table(r.junction_pressure);
    d["junction_demand"] = table(r.junction_demand);
    d["tank_level"] = table(r.tank_level);
    d["pump_head"] = table(r.pump_head);
    py::list notes;
    for (const Note& n : r.notes) notes.append(py::make_tuple(n.solution, n.time, py::bytes(n.text)));
    d["notes"] = notes;
    d["report"] = py::bytes(r.report);
    return d;
}

// Keys: junction_head, junction_pressure, junction_demand, pipe_flow (one
// value per element), trials, converged.
py::dict steady_to_dict(const SteadySolution& s) {
    py::dict d;
    d["junction_head"] = column<double>(s.junction_head);
    d["junction_pressure"] = column<double>(s.junction_pressure);
    d["junction_demand"] = column<double>(s.junction_demand);
    d["pipe_flow"] = column<double>(s.pipe_flow);
    d["trials"] = s.trials;
    d["converged"] = s.converged;
    return d;
}

}  // namespace hydran::python
