#include "inp/pump_refit_by_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "inp/import_steps.h"
#include "inp/pump_curve_fit.h"
#include "session/card_run.h"

namespace hydran::inp {
namespace {

constexpr int MOST_RUNS = 3;

// The flows a pump carried over the solutions in which it ran (open, with
// flow from its first node to its second), in the INP's flow unit.
struct FlowRange {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool ran() const { return low <= high; }
    void add(double q) {
        low = std::min(low, q);
        high = std::max(high, q);
    }
};

// The flows a law is fitted for: those the pump carried, widened by 3 % of
// the curve's flows on either side (the pump works a little beyond them
// once its law is fitted), within the curve. A wider margin makes the law
// follow the curve less closely where it matters: on Richmond's pump 4B,
// whose curve bends just above its flows, 5 % leaves a tank 0.08 m from
// the peer's where 3 % leaves 0.05 m.
struct Window {
    double low = 0, high = 0;
};

Window window_of(const FlowRange& r, const FittedPump& p) {
    const double first = p.points.front().first, last = p.points.back().first;
    const double margin = (last - first) * 3.0 / 100.0;
    return {std::max(first, r.low - margin), std::min(last, r.high + margin)};
}

// Windows within a fiftieth of the curve's flows of each other: the flows
// have settled.
bool same_window(const Window& a, const Window& b, const FittedPump& p) {
    const double near = (p.points.back().first - p.points.front().first) / 50.0;
    return std::fabs(a.low - b.low) <= near && std::fabs(a.high - b.high) <= near;
}

enum class RunOutcome { Reached, Ended, NotMade };

// Runs the card set through the program's own run, in memory, and collects
// the flows of every fitted pump: whether the run reached its end, ended
// before it (a data error, a run that stops), or could not be made (card
// images that cannot be written).
RunOutcome run_card_set(const CardSet& set, const std::vector<FittedPump>& pumps, std::vector<FlowRange>& flows) {
    // A network past a card set's fields runs as its import's records.
    const RecordFields fields = card_format_misfits(set).empty() ? RecordFields::CardFormat : RecordFields::Unbounded;
    std::string text, error;
    if (!write_card_images(set, text, error, fields)) return RunOutcome::NotMade;
    flows.assign(pumps.size(), FlowRange{});
    float last_time = 0;
    // Only the flows are wanted: the report, megabytes for a day of a
    // large network, is not kept.
    CardRunOptions run;
    run.before_input = [fields](Model& m) { m.unbounded_records = fields == RecordFields::Unbounded; };
    run.solution_watch = [&](const Model& m) {
        last_time = m.eps_time;
        for (size_t k = 0; k < pumps.size(); ++k) {
            const int i = pumps[k].card_pipe + 1;
            if (i < 1 || i > m.pipe_count || m.PipeTable.closed[i] || !(m.PipeTable.flow[i] > 0)) continue;
            flows[k].add(double(m.PipeTable.flow[i]) * m.flow_factor / (pumps[k].speed * pumps[k].flow_scale));
        }
    };
    const CardRunEnd end = run_card_images(text, "cards.dat", run);
    // An EPS must have solved its last period.
    const bool reached = !set.eps || last_time + set.period >= set.duration - 1e-3;
    return end.good() && reached ? RunOutcome::Reached : RunOutcome::Ended;
}

std::string rounded(double v, double unit) { return fmt(std::round(v / unit) * unit); }

// The pump's law fitted for its window, written to its line.
bool refit(const FittedPump& p, const Window& w, PumpCurveFit& fit, CardPipe& line) {
    if (!fit_pump_curve_between(p.points, w.low, w.high, fit)) return false;
    double head[3], flow[3];
    for (int k = 0; k < 3; ++k) {
        head[k] = fit.head[k] * p.speed * p.speed;
        flow[k] = fit.flow[k] * p.speed * p.flow_scale;
    }
    if (!(head[0] > head[1] && head[1] > head[2] && flow[1] > 0 && flow[2] > flow[1])) return false;
    // The pump record holds heads to two decimals.
    if (!heads_fall_as_written(head)) spread_flat_heads(head);
    std::copy(head, head + 3, line.head);
    std::copy(flow, flow + 3, line.flow);
    return true;
}

std::string refit_note(const FittedPump& p, const FlowRange& flows, const PumpCurveFit& fit) {
    return "[CURVES] id " + p.curve + ": pump " + p.id + ": curve of " + std::to_string(p.points.size()) +
           " points fitted by three where it works in the converted run (flows " + rounded(flows.low, 0.01) +
           " to " + rounded(flows.high, 0.01) + "): largest head error there " + rounded(fit.worst_middle, 0.001) +
           " (" + rounded(fit.worst, 0.001) + " over the whole curve)";
}

}  // namespace

void refit_pumps_where_they_work(ImportResult& r) {
    std::vector<FittedPump>& pumps = r.fitted_pumps;
    if (std::none_of(pumps.begin(), pumps.end(), [](const FittedPump& p) { return p.card_pipe >= 0; })) return;
    const std::vector<CardPipe> first_fits = r.set.pipes;
    std::vector<FlowRange> flows, fitted_for(pumps.size());
    std::vector<Window> windows(pumps.size());
    std::vector<PumpCurveFit> fits(pumps.size());
    std::vector<bool> refitted(pumps.size(), false);
    for (int run = 1; run <= MOST_RUNS; ++run) {
        const RunOutcome outcome = run_card_set(r.set, pumps, flows);
        if (outcome != RunOutcome::Reached) {
            r.set.pipes = first_fits;
            const char* why = outcome == RunOutcome::NotMade ? "could not be made (no scratch directory)"
                              : run == 1                     ? "does not reach its end"
                                                             : "did not reach its end with the refitted curves";
            r.notes.push_back("pump curves of more than three points kept as fitted over their middles: the "
                              "converted network's own run, which would show where its pumps work, " +
                              std::string(why));
            return;
        }
        if (run == MOST_RUNS) break;  // the laws that ran last stay
        bool settled = true;
        for (size_t k = 0; k < pumps.size(); ++k) {
            if (!flows[k].ran()) continue;
            const Window w = window_of(flows[k], pumps[k]);
            if (refitted[k] && same_window(w, windows[k], pumps[k])) continue;
            CardPipe& line = r.set.pipes[size_t(pumps[k].card_pipe)];
            PumpCurveFit fit;
            if (!refit(pumps[k], w, fit, line)) continue;
            fits[k] = fit;
            settled = false;
            refitted[k] = true;
            windows[k] = w;
            fitted_for[k] = flows[k];
        }
        if (settled) break;
    }
    // The note gives the flows of the last run, made with the laws as
    // written, where the pump ran in it.
    for (size_t k = 0; k < pumps.size(); ++k)
        if (refitted[k])
            r.notes[pumps[k].note] = refit_note(pumps[k], flows[k].ran() ? flows[k] : fitted_for[k], fits[k]);
}

}  // namespace hydran::inp
