/*
 * Reduces solutions to the few numbers of a row. A search over the open pipes tells which
 * junctions have a way to a fixed grade; the pressure measures then leave out junctions without
 * supply, and measure_cut_off totals those and their demand. For a run over time the same is done
 * across the solutions inside the window, keeping the worst. Each function writes into a row the
 * caller owns and leaves the fields it has no value for as they came.
 */
#include "sweep/measures.h"

#include <algorithm>
#include <cmath>

namespace hydran::sweep {

std::vector<char> fed_junctions(const Network& net) {
    const int junctions = net.junction_count();
    const int pipes = net.pipe_count();
    // Junction to pipes, built afresh: a scenario may have closed any pipe.
    std::vector<int> start(static_cast<std::size_t>(junctions) + 1, 0);
    std::vector<std::pair<int, int>> ends(static_cast<std::size_t>(pipes));
    for (int p = 0; p < pipes; ++p) {
        ends[p] = net.pipe_junctions(p);
        // A negative end is a fixed grade and gets no entry. Counting one place up lets the sums
        // below turn start[j] into the first slot of junction j. With pipe 0 from a fixed grade to
        // junction 0 and pipe 1 from junction 0 to 1, the counts 0,2,1 become 0,2,3, and pipe_of
        // becomes 0,1,1.
        if (ends[p].first >= 0) ++start[ends[p].first + 1];
        if (ends[p].second >= 0) ++start[ends[p].second + 1];
    }
    for (int j = 0; j < junctions; ++j) start[j + 1] += start[j];
    // The next free slot of each junction; a copy, because start is still needed for the search.
    std::vector<int> at(start.begin(), start.end() - 1), pipe_of(static_cast<std::size_t>(start.back()));
    for (int p = 0; p < pipes; ++p) {
        if (ends[p].first >= 0) pipe_of[at[ends[p].first]++] = p;
        if (ends[p].second >= 0) pipe_of[at[ends[p].second]++] = p;
    }
    std::vector<char> fed(static_cast<std::size_t>(junctions), 0);
    std::vector<int> queue;
    queue.reserve(static_cast<std::size_t>(junctions));
    auto reach = [&](int j) {
        // The fed mark lets a junction into the queue once, so loops in the network end and the
        // reserved size suffices.
        if (j >= 0 && !fed[j]) {
            fed[j] = 1;
            queue.push_back(j);
        }
    };
    // A fixed grade end feeds the junction at the pipe's other end.
    for (int p = 0; p < pipes; ++p) {
        if (net.pipe_status(p) == PipeStatus::Closed) continue;
        if (ends[p].first < 0) reach(ends[p].second);
        if (ends[p].second < 0) reach(ends[p].first);
    }
    // Goes by index, as reach appends to the queue while it is being walked.
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int j = queue[q];
        for (int k = start[j]; k < start[j + 1]; ++k) {
            const int p = pipe_of[k];
            if (net.pipe_status(p) == PipeStatus::Closed) continue;
            reach(ends[p].first == j ? ends[p].second : ends[p].first);
        }
    }
    return fed;
}

void measure_cut_off(const Network& net, const std::vector<char>& fed, Row& row) {
    row.cut_off = 0;
    row.demand_not_served = 0;
    for (int j = 0; j < net.junction_count(); ++j)
        if (!fed[j]) {
            ++row.cut_off;
            row.demand_not_served += net.junction_demand(j);
        }
}

void measure_pressures(const Network& net, const SteadySolution& solution, const std::vector<char>& fed,
                       double limit, Row& row) {
    // Cut off: no open path to a fixed grade, or left out of the solution
    // by the solver (a junction whose only way in is a check valve that
    // cannot open towards it has no grade either).
    std::vector<char> supplied(fed);
    for (int j = 0; j < net.junction_count(); ++j)
        if (std::isnan(solution.junction_head[j])) supplied[j] = 0;
    // Uses supplied rather than fed, so junctions the solver left out count as cut off too.
    measure_cut_off(net, supplied, row);
    int lowest = -1;
    row.below = 0;
    for (int j = 0; j < net.junction_count(); ++j) {
        if (!supplied[j]) continue;
        const double p = solution.junction_pressure[j];
        if (std::isnan(p)) continue;
        if (p < limit) ++row.below;
        // Strictly less, so of equal pressures the junction with the lower index is named.
        if (lowest < 0 || p < solution.junction_pressure[lowest]) lowest = j;
    }
    if (lowest >= 0) {
        row.lowest_pressure = solution.junction_pressure[lowest];
        row.lowest_node = net.junction_id(lowest);
    }
    row.trials = solution.trials;
    // The figures above stay in the row beside this error.
    if (!solution.converged) row.error = "the solution did not reach the accuracy limit";
}

namespace {

// Two times closer than this (seconds) are the same time, as the run's own
// clock takes them (0.00002 h).
constexpr double SAME_TIME_SECONDS = 0.072;

// The start belongs to the window and the end does not, both moved earlier by the tolerance. For
// 7200 to 10800, the times 7199.95 and 7200 are in, 10799.95 and 10800 are out, so a time falls in
// just one of two adjoining windows.
bool within(const Window& window, double time) {
    return window.from - time <= SAME_TIME_SECONDS && window.to - time > SAME_TIME_SECONDS;
}

}  // namespace

void measure_window(const Network& net, const Results& results, const Window& window, double limit,
                    int residual_at, Row& row) {
    const std::size_t junctions = static_cast<std::size_t>(net.junction_count());
    // One flag per junction for the whole window, so a junction that is low at three times counts
    // once. One that is low at one time and cut off at another counts in both totals.
    std::vector<char> below(junctions, 0), supplied(junctions, 1);
    bool any = false, all_converged = true;
    row.trials = 0;
    for (std::size_t t = 0; t < results.times.size(); ++t) {
        if (!within(window, results.times[t])) continue;
        any = true;
        row.trials += results.trials[t];
        if (!results.converged[t]) all_converged = false;
        for (std::size_t j = 0; j < junctions; ++j) {
            const double p = results.junction_pressure.at(t, j);
            // No grade: left out of the solution, cut off by closed lines.
            if (std::isnan(results.junction_head.at(t, j))) {
                supplied[j] = 0;
                continue;
            }
            if (std::isnan(p)) continue;
            if (p < limit) below[j] = 1;
            // The first pressure replaces a NaN, so the row has to arrive with NaN here; on a tie
            // the earlier time stays.
            if (std::isnan(row.lowest_pressure) || p < row.lowest_pressure) {
                row.lowest_pressure = p;
                row.lowest_node = net.junction_id(static_cast<int>(j));
                row.lowest_time = results.times[t];
            }
            // Written as a negation so that it also holds while residual_pressure is NaN. An index
            // that matches no junction leaves the field alone.
            if (static_cast<int>(j) == residual_at && !(p >= row.residual_pressure)) row.residual_pressure = p;
        }
    }
    row.below = static_cast<int>(std::count(below.begin(), below.end(), 1));
    // Adds a junction's demand once, as the network holds it, however many times it was cut off.
    measure_cut_off(net, supplied, row);
    if (!any) row.error = "no solution of the run falls within the time window";
    else if (!all_converged) row.error = "a solution within the time window did not reach the accuracy limit";
}

}  // namespace hydran::sweep
