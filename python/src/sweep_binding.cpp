// The sweeps of sweep/ for the package's hydran.sweep: the same rows as
// hydran-sweep's, from the same code, on threads that run without the GIL.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "bindings.h"
#include "sweep/sweep.h"

namespace py = pybind11;

namespace hydran::python {
namespace {

// The kinds of change by the names hydran.sweep gives them.
sweep::Change::Kind change_kind(const std::string& name) {
    using K = sweep::Change::Kind;
    // The spellings are part of the Python interface: a scenario tuple's first string must equal
    // one of them exactly, case included. A kind missing from this table cannot be reached from
    // Python, even if the enum has it.
    static constexpr std::pair<const char*, K> kinds[] = {
        {"junction_demand", K::JunctionDemand},   {"add_junction_demand", K::AddJunctionDemand},
        {"junction_elevation", K::JunctionElevation}, {"pipe_status", K::PipeStatus},
        {"pipe_diameter", K::PipeDiameter},       {"pipe_length", K::PipeLength},
        {"pipe_roughness", K::PipeRoughness},     {"pipe_minor_loss", K::PipeMinorLoss},
        {"fixed_grade", K::FixedGrade},           {"prv_setting", K::PrvSetting},
        {"tank_level", K::TankLevel},
    };
    // A linear scan is enough for so short a table. The comparison is std::string against const
    // char*, so it compares the text and not the pointers.
    for (const auto& [n, k] : kinds)
        if (name == n) return k;
    // pybind11 turns this into a Python ValueError carrying the offending name.
    throw py::value_error("no change of kind " + name);
}

using ChangeTuple = std::tuple<std::string, std::string, double>;

// Turns the scenarios into plain sweep types up front, while the GIL is held. Order is kept, so
// out[i] comes from given[i], and an empty list of changes still yields a scenario, one without
// changes.
std::vector<sweep::Scenario> scenarios_from(const std::vector<std::vector<ChangeTuple>>& given) {
    std::vector<sweep::Scenario> out;
    out.reserve(given.size());
    for (const auto& changes : given) {
        sweep::Scenario s;
        // The braces fill a Change by position: kind, id, value. The id and the value go through
        // unchecked here; only the kind is looked up.
        for (const auto& [kind, id, value] : changes) s.push_back({change_kind(kind), id, value});
        out.push_back(std::move(s));
    }
    return out;
}

// The options of a sweep. Python's signals are looked at about ten times a
// second, so that an interrupt (Ctrl-C) ends the sweep as KeyboardInterrupt;
// progress(done, total), when given, is called then too. Both run with the
// GIL taken. The function is held by a plain handle, which the sweep may
// copy without the GIL: the caller's reference keeps it alive throughout.
sweep::Options options_from(double pressure_limit, int workers, const py::object& progress_function) {
    sweep::Options o;
    o.pressure_limit = pressure_limit;
    o.workers = workers;
    py::handle progress = progress_function;
    // The handle is captured by value because this function's local is gone by the time the sweep
    // calls back.
    o.progress = [progress](std::size_t done, std::size_t total) {
        // Taken before any Python call below, and released by its destructor on a throw as well as
        // on a normal return.
        py::gil_scoped_acquire gil;
        // A non-zero result means a signal handler has raised. error_already_set then picks up
        // that pending Python error, so it must be built with the GIL held. Python runs signal
        // handlers only in its main thread; on any other thread this check returns 0.
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        // An exception raised inside the Python function leaves here as error_already_set too.
        if (!progress.is_none()) progress(done, total);
    };
    return o;
}

// Creates Python objects, so it needs the GIL. In the bindings below the sweep is this function's
// argument and has therefore finished before the list is begun.
py::list rows_to_list(const std::vector<sweep::Row>& rows) {
    py::list out;
    for (const sweep::Row& r : rows)
        out.append(py::make_tuple(r.id, r.residual_pressure, r.lowest_pressure, r.lowest_node, r.lowest_time, r.below,
                                  r.cut_off, r.demand_not_served, r.trials, r.error));
    return out;
}

}  // namespace

void bind_sweep(py::module_& m) {
    // These names label the tuples of rows_to_list by position: a column added, removed or moved
    // there needs the same change here.
    m.attr("SWEEP_ROW") = py::make_tuple("id", "residual_pressure", "lowest_pressure", "lowest_node", "lowest_time",
                                         "below", "cut_off", "demand_not_served", "trials", "error");
    m.def("sweep_fire_flow",
          [](const LockedNetwork& net, double flow, const std::vector<std::string>& junctions,
                       double pressure_limit, int workers, const py::object& progress) {
              const sweep::Options o = options_from(pressure_limit, workers, progress);
              // The inner lambda captures by reference; flow, junctions and o live in this frame
              // until the call returns.
              return rows_to_list(without_gil(net, [&](Network& n) { return sweep::fire_flow(n, flow, junctions, o); }));
          },
          py::arg("net"), py::arg("flow"), py::arg("junctions"), py::arg("pressure_limit"), py::arg("workers"),
          py::arg("progress"), "Fire flow rows (tuples of SWEEP_ROW), each junction of `junctions` in turn.");
    // "from" is a reserved word in Python, so a caller gives that argument by position or through
    // ** unpacking, not as from=.
    m.def("sweep_fire_flow_window",
          [](const LockedNetwork& net, double flow, const std::vector<std::string>& junctions, double from, double to,
             double pressure_limit, int workers, const py::object& progress) {
              const sweep::Options o = options_from(pressure_limit, workers, progress);
              const sweep::Window w{from, to};
              return rows_to_list(
                  without_gil(net, [&](Network& n) { return sweep::fire_flow(n, flow, junctions, w, o); }));
          },
          py::arg("net"), py::arg("flow"), py::arg("junctions"), py::arg("from"), py::arg("to"),
          py::arg("pressure_limit"), py::arg("workers"), py::arg("progress"),
          "Fire flow rows (tuples of SWEEP_ROW) over the EPS window from..to (seconds).");
    m.def("sweep_criticality",
          [](const LockedNetwork& net, const std::vector<std::string>& pipes, double pressure_limit,
                       int workers, const py::object& progress) {
              const sweep::Options o = options_from(pressure_limit, workers, progress);
              return rows_to_list(without_gil(net, [&](Network& n) { return sweep::criticality(n, pipes, o); }));
          },
          py::arg("net"), py::arg("pipes"), py::arg("pressure_limit"), py::arg("workers"), py::arg("progress"),
          "Criticality rows (tuples of SWEEP_ROW), each pipe of `pipes` in turn closed.");
    m.def("sweep_run_many",
          [](const LockedNetwork& net, const std::vector<std::vector<ChangeTuple>>& scenarios,
                       double pressure_limit, int workers, const py::object& progress) {
              // Converted before the sweep begins, so an unknown kind raises ValueError without
              // any scenario having run.
              const std::vector<sweep::Scenario> s = scenarios_from(scenarios);
              const sweep::Options o = options_from(pressure_limit, workers, progress);
              return rows_to_list(without_gil(net, [&](Network& n) { return sweep::run_many(n, s, o); }));
          },
          py::arg("net"), py::arg("scenarios"), py::arg("pressure_limit"), py::arg("workers"), py::arg("progress"),
          "Rows (tuples of SWEEP_ROW) of scenarios given as lists of (kind, id, value).");
    // Only the limit is set; the other options keep their defaults, with no progress function
    // installed.
    m.def("sweep_pressure_limit", [](const LockedNetwork& net, double limit) {
        sweep::Options o;
        o.pressure_limit = limit;
        return with_lock(net, [&](Network& n) { return sweep::pressure_limit(n, o); });
    }, "The pressure limit a sweep takes for `limit` (NaN: the common service pressure).");
}

}  // namespace hydran::python
