// Scenario sweeps over one network: each scenario is the network with a
// few changes, solved steady at time 0 (or run over a window of its EPS)
// and reduced to one row of numbers.
// The scenarios run on several threads, each with its own copy of the
// network, and the rows come back in the order the scenarios were given,
// every row equal to solving that scenario alone.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "hydran/hydran.h"

namespace hydran::sweep {

// One change of a scenario, in the network's own units.
struct Change {
    enum class Kind {
        JunctionDemand,     // set the junction's demand
        AddJunctionDemand,  // add to the junction's demand (a fire flow)
        JunctionElevation,
        PipeStatus,         // value 0 open, 1 closed
        PipeDiameter,
        PipeLength,
        PipeRoughness,
        PipeMinorLoss,
        FixedGrade,
        PrvSetting,
        TankLevel,
    };
    Kind kind = Kind::JunctionDemand;
    std::string id;
    double value = 0;
};
using Scenario = std::vector<Change>;

// The row of one scenario. Pressures in the network's units (psi or
// kg/cm^2); a number that does not apply is NaN. A scenario that does not
// solve keeps its id and cut-off counts, with the reason in `error`.
struct Row {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();
    std::string id;                    // the junction, the pipe, or the position
    double residual_pressure = none;   // fire flow: at the junction that draws it
    double lowest_pressure = none;     // among the junctions still fed
    std::string lowest_node;           // where
    double lowest_time = none;         // and when (seconds): sweeps over a time window
    int below = 0;                     // junctions below the pressure limit
    int cut_off = 0;                   // junctions without an open path to a fixed grade
    double demand_not_served = 0;      // the demand of those junctions
    int trials = 0;
    std::string error;
};

struct Options {
    // Pressure limit for the count `below`; NaN: the common service
    // pressure of the network's units (20 psi, 1.4 kg/cm^2).
    double pressure_limit = Row::none;
    // Threads; 0: every core.
    int workers = 0;
    // Called on the calling thread, about ten times a second and at the
    // end, with the scenarios done and their total.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// Each junction of `junctions` (every junction when empty) in turn draws
// `flow` more (in the network's flow unit).
std::vector<Row> fire_flow(const Network& net, double flow, const std::vector<std::string>& junctions,
                           const Options& options = {});
// A time window of an extended period simulation, seconds from its start:
// the solutions from `from` up to, not including, `to`.
struct Window {
    double from = 0, to = 0;
};

// The same over a window of the network's EPS: each junction in turn draws
// `flow` more from window.from to window.to (Network::add_demand_window) in
// a run of the whole EPS (cut-off junctions left out), and its row is taken
// over the solutions within the window: the junction's lowest pressure
// there, the network's lowest pressure and where and when, the junctions
// below the limit at any of them, those cut off at any of them (with the
// demands the network holds for them), and the trials of them all. Error for a network that is no EPS or a window that
// is not 0 <= from < to.
std::vector<Row> fire_flow(const Network& net, double flow, const std::vector<std::string>& junctions,
                           const Window& window, const Options& options = {});
// Each pipe of `pipes` (every pipe when empty) in turn closed.
std::vector<Row> criticality(const Network& net, const std::vector<std::string>& pipes,
                             const Options& options = {});
// Any scenarios; the rows are named by position ("0", "1", ...).
std::vector<Row> run_many(const Network& net, const std::vector<Scenario>& scenarios,
                          const Options& options = {});

// The pressure limit an Options asks for on `net`.
double pressure_limit(const Network& net, const Options& options);
// The threads an Options asks for.
int worker_count(const Options& options);

}  // namespace hydran::sweep
