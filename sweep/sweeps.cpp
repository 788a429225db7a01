// The three sweeps: a scenario list each, solved by the pool of workers.
#include <cmath>
#include <string>

#include "sweep/changes.h"
#include "sweep/measures.h"
#include "sweep/scenario_runner.h"

namespace hydran::sweep {

double pressure_limit(const Network& net, const Options& options) {
    if (!std::isnan(options.pressure_limit)) return options.pressure_limit;
    return net.is_si() ? 1.4 : 20.0;
}

namespace {

std::vector<std::string> every_junction(const Network& net) {
    std::vector<std::string> ids;
    for (int j = 0; j < net.junction_count(); ++j) ids.push_back(net.junction_id(j));
    return ids;
}

std::vector<std::string> every_pipe(const Network& net) {
    std::vector<std::string> ids;
    for (int p = 0; p < net.pipe_count(); ++p) ids.push_back(net.pipe_id(p));
    return ids;
}

// One scenario solved on a worker's network: the changes applied, the
// connectivity found, the steady solution measured, the changes undone.
// With `residual_at`, the pressure at that junction too. `known_fed` is
// the connectivity of scenarios that open or close no line (a fire flow),
// found once for them all; without it, it is found for this scenario.
Row solve_scenario(Network& net, const Scenario& scenario, SteadyStart start, double limit,
                   int residual_at = -1, const std::vector<char>* known_fed = nullptr) {
    Row row;
    AppliedChanges applied(net, scenario);
    const std::vector<char> fed = known_fed ? *known_fed : fed_junctions(net);
    try {
        const SteadySolution& solution = net.solve_steady(start);
        measure_pressures(net, solution, fed, limit, row);
        if (residual_at >= 0 && fed[residual_at]) row.residual_pressure = solution.junction_pressure[residual_at];
    } catch (const Error& e) {
        measure_cut_off(net, fed, row);
        row.error = e.what();
    }
    return row;
}

// One fire flow over a time window, on a copy of a worker's network (the
// window cannot be taken back alone, and a whole run costs far more than
// the copy): the run of the whole EPS, measured within the window.
Row run_window_scenario(const Network& net, int junction, double flow, const Window& window, double limit) {
    Row row;
    Network lone = net;
    lone.add_demand_window(junction, flow, window.from, window.to);
    try {
        RunOptions run;
        run.eps = true;
        measure_window(lone, lone.run(run), window, limit, junction, row);
    } catch (const Error& e) {
        row.error = e.what();
    }
    return row;
}

}  // namespace

std::vector<Row> fire_flow(const Network& net, double flow, const std::vector<std::string>& junctions,
                           const Window& window, const Options& options) {
    const std::vector<std::string> ids = junctions.empty() ? every_junction(net) : junctions;
    const double limit = pressure_limit(net, options);
    // A window the network cannot take is the sweep's error, not each row's.
    if (net.junction_count() > 0) {
        Network checked = net;
        checked.add_demand_window(0, flow, window.from, window.to);
    }
    std::vector<Row> rows = run_scenarios(net, ids.size(), options, [&](Network& copy, std::size_t i, SteadyStart) {
        return run_window_scenario(copy, copy.junction_index(ids[i]), flow, window, limit);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id = ids[i];
    return rows;
}

std::vector<Row> fire_flow(const Network& net, double flow, const std::vector<std::string>& junctions,
                           const Options& options) {
    const std::vector<std::string> ids = junctions.empty() ? every_junction(net) : junctions;
    const double limit = pressure_limit(net, options);
    const std::vector<char> fed = fed_junctions(net);
    std::vector<Row> rows = run_scenarios(net, ids.size(), options,
                                          [&](Network& copy, std::size_t i, SteadyStart start) {
        return solve_scenario(copy, {{Change::Kind::AddJunctionDemand, ids[i], flow}}, start, limit,
                              copy.junction_index(ids[i]), &fed);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id = ids[i];
    return rows;
}

std::vector<Row> criticality(const Network& net, const std::vector<std::string>& pipes, const Options& options) {
    const std::vector<std::string> ids = pipes.empty() ? every_pipe(net) : pipes;
    const double limit = pressure_limit(net, options);
    std::vector<Row> rows = run_scenarios(net, ids.size(), options,
                                          [&](Network& copy, std::size_t i, SteadyStart start) {
        return solve_scenario(copy, {{Change::Kind::PipeStatus, ids[i], 1}}, start, limit);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id = ids[i];
    return rows;
}

std::vector<Row> run_many(const Network& net, const std::vector<Scenario>& scenarios, const Options& options) {
    const double limit = pressure_limit(net, options);
    std::vector<Row> rows = run_scenarios(net, scenarios.size(), options,
                                          [&](Network& copy, std::size_t i, SteadyStart start) {
        return solve_scenario(copy, scenarios[i], start, limit);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id = std::to_string(i);
    return rows;
}

}  // namespace hydran::sweep
