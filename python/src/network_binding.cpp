// _hydran.Network: a hydran::Network, its elements by index, and its runs.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>

#include "bindings.h"

namespace py = pybind11;

namespace hydran::python {
namespace {

// The INP import calls this after the GIL has been let go, so it must stay free of Python objects:
// plain values in, a plain struct out.
InpOptions inp_options(bool eps, double time, double period, bool approximate) {
    InpOptions o;
    o.eps = eps;
    o.time = time;
    o.period = period;
    o.approximate = approximate;
    return o;
}

// Lists the ids of one kind of element in index order, from 0 to count - 1; a count of 0 gives an
// empty list. `count` and `id` are pointers to members of Network and must belong to the same
// kind, since the count is the only bound on the indexes passed to `id`.
template <class Count, class Id>
py::list ids(const LockedNetwork& n, Count count, Id id) {
    py::list out;
    // One hold of the lock covers the count and the whole loop, so another thread cannot change
    // the network between them. with_lock has the GIL again by the time it calls the lambda, which
    // `out.append` needs.
    with_lock(n, [&](Network& net) {
        const int c = (net.*count)();
        for (int i = 0; i < c; ++i) out.append((net.*id)(i));
        return 0;
    });
    return out;
}

// A value of an element by index: get_NAME(i) and set_NAME(i, value).
template <class T>
void bind_value(py::class_<LockedNetwork>& c, const char* name, T (Network::*get)(int) const,
                void (Network::*set)(int, T), const char* doc) {
    // A name of "pipe_length" gives get_pipe_length here and set_pipe_length below. The member
    // pointer is captured by value because the bound function outlives this call; the inner lambda
    // may capture by reference, as it ends within the call.
    c.def(("get_" + std::string(name)).c_str(),
          [get](const LockedNetwork& n, int i) { return with_lock(n, [&](Network& net) { return (net.*get)(i); }); },
          py::arg("index"), doc);
    // pybind11 converts the index and the value before the lambda is entered, so an argument of
    // the wrong type raises TypeError without the lock being taken or the network touched.
    c.def(("set_" + std::string(name)).c_str(),
          [set](LockedNetwork& n, int i, T value) {
              with_lock(n, [&](Network& net) {
                  (net.*set)(i, value);
                  return 0;
              });
          },
          py::arg("index"), py::arg("value"), doc);
}

// Builds Python objects, so the caller must hold the GIL. The nesting follows the order of
// set_pump's arguments after the index: power, heads, flows.
py::tuple pump_to_tuple(const PumpData& p) {
    return py::make_tuple(p.power, py::make_tuple(p.head[0], p.head[1], p.head[2]),
                          py::make_tuple(p.flow[0], p.flow[1], p.flow[2]));
}

// The lengths are tested before any element is read, because the loop indexes both vectors from 0
// to 2 unchecked. Two heads, or four, are refused rather than padded or cut; the Error reaches
// Python as the class that module.cpp registers.
PumpData pump_from(double power, const std::vector<double>& head, const std::vector<double>& flow) {
    if (head.size() != 3 || flow.size() != 3) throw Error("a pump curve has three heads and three flows");
    PumpData p;
    p.power = power;
    for (int k = 0; k < 3; ++k) {
        p.head[k] = head[k];
        p.flow[k] = flow[k];
    }
    return p;
}

}  // namespace

// Each method that works on an existing network goes through with_lock, without_gil or the locking
// copy constructor. A new binding must do the same, and must return values rather than references
// into the network, since pybind11 converts the result after the lock is gone.
void bind_network(py::module_& m) {
    py::class_<LockedNetwork> c(m, "Network",
                                "A network of the library, addressed by element index (hydran.Network wraps it).");

    c.def_static("from_card_text",
                 [](const py::bytes& text, const std::string& name) {
                     // The bytes object is copied while the GIL is still held; once it is released
                     // below, only `t` and the already converted `name` may be used.
                     std::string t = text;
                     py::gil_scoped_release release;
                     // The network is built without the GIL, which comes back when `release` goes
                     // out of scope, before pybind11 wraps the result. The move into the Python
                     // object gives it a fresh mutex, as a mutex cannot be moved.
                     return LockedNetwork(Network::from_card_text(t, name));
                 },
                 py::arg("text"), py::arg("name"), "The first data set of card images.");
    c.def_static("from_inp_text",
                 [](const py::bytes& text, const std::string& name, bool eps, double time, double period,
                    bool approximate) {
                     // Same order as in from_card_text: copy the text first, then let go of the
                     // GIL for the import.
                     std::string t = text;
                     py::gil_scoped_release release;
                     return LockedNetwork(
                         Network::from_inp_text(t, name, inp_options(eps, time, period, approximate)));
                 },
                 py::arg("text"), py::arg("name"), py::arg("eps") = false, py::arg("time") = 0.0,
                 py::arg("period") = 0.0, py::arg("approximate") = false, "An INP network, imported.");
    // The copy constructor reads the source under its lock and gives the copy a mutex of its own,
    // so later calls on one do not wait for the other.
    c.def("copy", [](const LockedNetwork& n) { return LockedNetwork(n); }, "An independent copy.");

// The Python method takes the name of the C++ member as it is spelled. The lambda's deduced return
// type drops any reference, so the value is copied out while the lock is held.
#define HYDRAN_GETTER(name)                                                                       \
    c.def(#name, [](const LockedNetwork& n) { return with_lock(n, [](Network& net) { return net.name(); }); })
    HYDRAN_GETTER(flow_unit);
    HYDRAN_GETTER(pressure_unit);
    HYDRAN_GETTER(is_si);
    HYDRAN_GETTER(is_eps);
    HYDRAN_GETTER(junction_count);
    HYDRAN_GETTER(pipe_count);
    HYDRAN_GETTER(tank_count);
    HYDRAN_GETTER(pump_count);
    HYDRAN_GETTER(prv_count);
    HYDRAN_GETTER(reservoir_count);
#undef HYDRAN_GETTER
    // Handed over as bytes because pybind11 would decode a returned std::string as UTF-8 and raise
    // on text that is not; the caller chooses the encoding.
    c.def("title", [](const LockedNetwork& n) {
        return py::bytes(with_lock(n, [](Network& net) { return net.title(); }));
    });
    c.def("load_notes", [](const LockedNetwork& n) {
        py::list out;
        // with_lock returns the notes by value and the range-for keeps that temporary alive, so
        // the loop runs on a copy with the lock already released.
        for (const std::string& s : with_lock(n, [](Network& net) { return net.load_notes(); })) out.append(py::bytes(s));
        return out;
    });
    c.def("card_text", [](const LockedNetwork& n) {
        return py::bytes(with_lock(n, [](Network& net) { return net.card_text(); }));
    });

    c.def("junction_ids", [](const LockedNetwork& n) { return ids(n, &Network::junction_count, &Network::junction_id); });
    c.def("pipe_ids", [](const LockedNetwork& n) { return ids(n, &Network::pipe_count, &Network::pipe_id); });
    c.def("tank_ids", [](const LockedNetwork& n) { return ids(n, &Network::tank_count, &Network::tank_id); });
    c.def("pump_ids", [](const LockedNetwork& n) { return ids(n, &Network::pump_count, &Network::pump_id); });
    c.def("prv_ids", [](const LockedNetwork& n) { return ids(n, &Network::prv_count, &Network::prv_id); });
    c.def("reservoir_ids",
          [](const LockedNetwork& n) { return ids(n, &Network::reservoir_count, &Network::reservoir_id); });

    bind_value<double>(c, "junction_demand", &Network::junction_demand, &Network::set_junction_demand, "");
    bind_value<double>(c, "junction_elevation", &Network::junction_elevation, &Network::set_junction_elevation, "");
    bind_value<double>(c, "pipe_diameter", &Network::pipe_diameter, &Network::set_pipe_diameter, "");
    bind_value<double>(c, "pipe_length", &Network::pipe_length, &Network::set_pipe_length, "");
    bind_value<double>(c, "pipe_roughness", &Network::pipe_roughness, &Network::set_pipe_roughness, "");
    bind_value<double>(c, "pipe_minor_loss", &Network::pipe_minor_loss, &Network::set_pipe_minor_loss, "");
    // fixed_grade is used both by pipe index and by id (get_grade_of); bind_value's parameter
    // types pick the form that takes an int.
    bind_value<double>(c, "fixed_grade", &Network::fixed_grade, &Network::set_fixed_grade, "By pipe index.");
    bind_value<double>(c, "prv_setting", &Network::prv_setting, &Network::set_prv_setting, "");
    bind_value<double>(c, "valve_setting", &Network::valve_setting, &Network::set_valve_setting,
                       "By pipe index: its FCV's flow, PSV's grade or PBV's head loss.");
    bind_value<double>(c, "tank_level", &Network::tank_level, &Network::set_tank_level, "");
    bind_value<double>(c, "reservoir_grade", &Network::reservoir_grade, &Network::set_reservoir_grade, "");

    c.def("get_grade_of", [](const LockedNetwork& n, const std::string& id) {
        return with_lock(n, [&](Network& net) { return net.fixed_grade(id); });
    }, "The fixed grade of a reservoir, tank or fixed grade pipe, by its id.");
    c.def("set_grade_of", [](LockedNetwork& n, const std::string& id, double grade) {
        with_lock(n, [&](Network& net) {
            net.set_fixed_grade(id, grade);
            return 0;
        });
    }, "Sets the fixed grade of a reservoir, tank or fixed grade pipe, by its id.");
    // Reduces the status to a bool: whatever is not Closed reads as False, and set_pipe_closed
    // writes Open for False.
    c.def("get_pipe_closed", [](const LockedNetwork& n, int i) {
        return with_lock(n, [&](Network& net) { return net.pipe_status(i) == PipeStatus::Closed; });
    });
    c.def("set_pipe_closed", [](LockedNetwork& n, int i, bool closed) {
        with_lock(n, [&](Network& net) {
            net.set_pipe_status(i, closed ? PipeStatus::Closed : PipeStatus::Open);
            return 0;
        });
    });
    c.def("get_junction_number", [](const LockedNetwork& n, int i) {
        return with_lock(n, [&](Network& net) { return net.junction_number(i); });
    }, "The number the report gives junction i.");
    c.def("get_pipe_number", [](const LockedNetwork& n, int i) {
        return with_lock(n, [&](Network& net) { return net.pipe_number(i); });
    }, "The number the report gives pipe i.");
    c.def("get_pipe_reversed", [](const LockedNetwork& n, int i) {
        return with_lock(n, [&](Network& net) { return net.pipe_reversed(i); });
    }, "Whether the report's pipe i runs against its INP link.");
    c.def("get_pipe_junctions", [](const LockedNetwork& n, int i) {
        return with_lock(n, [&](Network& net) { return net.pipe_junctions(i); });
    }, "The junction indexes at pipe i's two ends (-1: a fixed grade node).");
    // The pump data is copied out under the lock, and the tuple is made from the copy afterwards.
    c.def("get_pump", [](const LockedNetwork& n, int i) {
        return pump_to_tuple(with_lock(n, [&](Network& net) { return net.pump(i); }));
    }, "(power, (head0, head1, head2), (0, flow1, flow2)) of pump i.");
    c.def("set_pump", [](LockedNetwork& n, int i, double power, const std::vector<double>& head,
                         const std::vector<double>& flow) {
        // Checked and converted before the lock is taken, so a curve of the wrong length leaves
        // the network as it was.
        const PumpData p = pump_from(power, head, flow);
        with_lock(n, [&](Network& net) {
            net.set_pump(i, p);
            return 0;
        });
    }, py::arg("index"), py::arg("power"), py::arg("head"), py::arg("flow"));

    // `from` is a reserved word in Python, so a caller gives it by position or through a **
    // mapping.
    c.def("add_demand_window", [](LockedNetwork& n, int i, double extra, double from, double to) {
        with_lock(n, [&](Network& net) {
            net.add_demand_window(i, extra, from, to);
            return 0;
        });
    }, py::arg("index"), py::arg("extra"), py::arg("from"), py::arg("to"),
          "Junction i draws `extra` more in the EPS's solutions from `from` up to `to` (seconds).");
    c.def("clear_demand_windows", [](LockedNetwork& n) {
        with_lock(n, [](Network& net) {
            net.clear_demand_windows();
            return 0;
        });
    }, "Removes every demand window.");

    c.def("run", [](const LockedNetwork& n, bool eps, bool report) {
        RunOptions o;
        o.eps = eps;
        o.report = report;
        // The lock is held for the whole run, so a setter called from another thread waits until
        // it ends. The results are the caller's own value, and the GIL is back when without_gil
        // returns, as results_to_dict needs to build its arrays.
        Results r = without_gil(n, [&](Network& net) { return net.run(o); });
        return results_to_dict(r);
    }, py::arg("eps") = false, py::arg("report") = false,
          "Runs the network (the GIL let go meanwhile); a dict of arrays.");
    // The copy comes from the lambda's plain deduced return type, which drops the reference; a
    // return type that kept it would carry the reference out past the lock.
    c.def("solve_steady", [](LockedNetwork& n) {
        // The solution is copied out under the lock: the library's reference
        // lasts only until the next solution on this network.
        SteadySolution s = without_gil(n, [](Network& net) { return net.solve_steady(); });
        return steady_to_dict(s);
    }, "The steady solution at time 0 by the fast path (the GIL let go meanwhile).");
}

}  // namespace hydran::python
