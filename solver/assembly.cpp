#include "solver/assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "network/demand_lines.h"
#include "network/valve_laws.h"
#include "solver/hydraulics.h"
#include "solver/solver.h"

namespace hydran {

namespace {

// Junction row: +1 where the pipe's flow leaves the junction, -1 where it
// arrives; closed pipes carry no flow and drop out. An FCV that holds its
// flow drops out too, its flow, known, going to the right-hand side as a
// demand at its first end and a supply at its second.
int assemble_junction_row(const Model& m, SolverWork& w, int i, int count) {
    for (int e = m.JunctionTable.first_link[i]; e < m.JunctionTable.first_link[i + 1]; ++e) {
        int entry = m.IncidenceList[e];
        int p = std::abs(entry);
        if (m.PipeTable.closed[p] == 1) {
            if (fcv_active(m, p)) {
                const float q = m.ValveTable.setting[valve_of(m, p)];
                w.rhs_accumulator[i] -= entry > 0 ? q : -q;
            }
            continue;
        }
        ++count;
        w.column[count] = p;
        w.value[count] = entry > 0 ? 1.0f : -1.0f;
    }
    return count;
}

// The tangent of pipe p in this assembly, computed where the pipe first
// appears in a loop row. Linearising changes nothing but the pipe's own
// data, in a way a second call would leave as it is, so the term is the
// one every later call in the same assembly would give.
LinearTerm term_of(Model& m, SolverWork& w, int p) {
    auto& stamp = w.term_assembly[std::size_t(p)];
    auto& term = w.pipe_term[std::size_t(p)];
    if (stamp != w.assembly_count) {
        term = linearise_pipe(m, p);
        stamp = w.assembly_count;
    }
    return term;
}

// Loop or pseudo-loop row: every pipe keeps its column; an open pipe
// carries its Newton tangent, a closed one the head difference across it.
int assemble_loop_row(Model& m, SolverWork& w, int i, int count, int& bad_pipe) {
    float rhs = 0.0f;
    for (int e = m.JunctionTable.first_link[i]; e < m.JunctionTable.first_link[i + 1]; ++e) {
        int entry = m.IncidenceList[e];
        int p = std::abs(entry);
        LinearTerm t = term_of(m, w, p);
        if (!std::isfinite(t.coefficient) || !std::isfinite(t.constant)) {
            if (bad_pipe == 0) bad_pipe = p;
            t = {1.0f, 0.0f};
        }
        ++count;
        w.column[count] = p;
        if (entry > 0) {
            w.value[count] = t.coefficient;
            rhs += t.constant;
        } else {
            w.value[count] = -t.coefficient;
            rhs -= t.constant;
        }
    }
    w.rhs_accumulator[i] = rhs;
    return count;
}

}  // namespace

int assemble_trial(Model& m, SolverWork& w) {
    const int nj = m.junction_count, np = m.pipe_count;
    int count = 0, bad_pipe = 0;
    if (++w.assembly_count == 0) {  // the marks wrapped round: none is current
        std::fill(w.term_assembly.begin(), w.term_assembly.end(), 0u);
        w.assembly_count = 1;
    }
    for (int i = 1; i <= nj; ++i) {
        w.row_start[i] = count + 1;
        w.rhs_accumulator[i] = 0.0f;
        count = assemble_junction_row(m, w, i, count);
    }
    for (int i = nj + 1; i <= np; ++i) {
        w.row_start[i] = count + 1;
        count = assemble_loop_row(m, w, i, count, bad_pipe);
    }
    w.row_start[np + 1] = count + 1;
    return bad_pipe;
}

void form_right_hand_side(const Model& m, SolverWork& w) {
    const int nj = m.junction_count, np = m.pipe_count;
    // A junction left out of the solution draws nothing.
    const bool cut_off = m.topo.cut_off_count > 0;
    for (int i = 1; i <= nj; ++i) {
        const float demand = cut_off && m.topo.cut_off[i] == 1 ? 0.0f : demand_in_row(m, i);
        w.solve_vector[i] = demand + w.rhs_accumulator[i];
    }
    for (int i = nj + 1; i <= np; ++i)
        w.solve_vector[i] = w.equation_constant[i] + w.rhs_accumulator[i];
}

SparseRows rows_of(const SolverWork& w, int n) {
    const std::size_t entries = std::size_t(w.row_start[std::size_t(n) + 1]);
    return SparseRows{n, std::span<const int32_t>(w.row_start.data(), std::size_t(n) + 2),
                      std::span<const int32_t>(w.column.data(), entries),
                      std::span<const float>(w.value.data(), entries)};
}

int first_empty_row(const SolverWork& w, int n) {
    for (int i = 1; i <= n; ++i)
        if (w.row_start[i + 1] == w.row_start[i]) return i;
    return 0;
}

void update_pseudo_loop_constants(Model& m, SolverWork& w) {
    prepare_solver_work(m, w);
    const int nj = m.junction_count, np = m.pipe_count;
    for (int i = nj + 1; i <= np; ++i) w.equation_constant[i] = 0.0f;
    const auto& pl = m.PseudoLoopTable;
    const int pseudo_loops = std::min(m.fgn_count - 1, m.PseudoLoopTable.fgn_pipe.capacity());
    for (int k = 1; k <= pseudo_loops && nj + k <= np; ++k) {
        int root = pl.root_pipe[k], end = pl.fgn_pipe[k];
        if (root < 1 || root > np || end < 1 || end > np) continue;  // refused by the trials
        w.equation_constant[nj + k] = m.PipeTable.fixed_grade[root] - m.PipeTable.fixed_grade[end];
    }
}

}  // namespace hydran
