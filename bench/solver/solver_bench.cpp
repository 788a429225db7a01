// One solution of a looped grid network of about 100, 500 and 1000 pipes:
// R x C junctions, a reservoir at both ends of one short side, every cell
// of the grid a loop row. Reports the time of one solution (all its
// trials) and the trials it took. The grids are five junctions wide: the
// factor of a square grid of 1000 pipes needs more than the solver's
// 10000 stored entries.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "network/model.h"
#include "network/pipe_formulas.h"
#include "solver/assembly.h"
#include "solver/solver.h"

using namespace hydran;

// Every allocation of the process is counted, so that the benchmark shows
// whether a solution allocates anything.
namespace {
long allocation_count = 0;
}
void* operator new(std::size_t size) {
    ++allocation_count;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replaced new takes its memory from malloc, so free is the match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class Grid {
public:
    Grid(Model& m, int rows, int cols) : m_(m), rows_(rows), cols_(cols) {}

    void build() {
        m_.clear_for_data_set();
        m_.max_trials = 40;
        m_.accuracy_limit = 0.0005f;
        m_.viscosity = 0.0f;
        m_.headloss_exponent = 1.85f;
        add_pipe(0, 1, 250.0f);  // reservoir at junction 1
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                if (c + 1 < cols_) horizontal_[r][c] = add_pipe(node(r, c), node(r, c + 1), 0.0f);
                if (r + 1 < rows_) vertical_[r][c] = add_pipe(node(r, c), node(r + 1, c), 0.0f);
            }
        last_ = add_pipe(node(rows_ - 1, 0), 0, 240.0f);  // reservoir at the next corner
        m_.pipe_count = count_;
        junction_rows();
        loop_rows();
        for (int j = 2; j < rows_ * cols_; ++j) m_.JunctionTable.demand[j] = -0.05f * float(1 + j % 5);
    }

    void reset_flows() {
        for (int p = 1; p <= m_.pipe_count; ++p) m_.PipeTable.flow[p] = first_flow_estimate(m_.PipeTable.diameter[p]);
        m_.topology_changed = 1;
    }

private:
    int node(int r, int c) const { return r * cols_ + c + 1; }

    int add_pipe(int a, int b, float grade) {
        int p = ++count_;
        auto& t = m_.PipeTable;
        t.number[p] = int16_t(p);
        t.node1[p] = int16_t(a);
        t.node2[p] = int16_t(b);
        t.length[p] = 800.0f + 37.0f * float(p % 11);
        t.diameter[p] = (a == 0 || b == 0) ? 1.5f : 0.5f + 0.0833f * float(p % 4);
        t.roughness[p] = 110.0f;
        t.fixed_grade[p] = grade;
        t.resistance[p] = hw_resistance(m_.hw_constant, t.length[p], t.diameter[p], t.roughness[p]);
        t.minor_coef[p] = 0.0f;
        return p;
    }

    void junction_rows() {
        m_.junction_count = rows_ * cols_;
        m_.incidence_count = 0;
        for (int j = 1; j <= m_.junction_count; ++j) {
            m_.JunctionTable.number[j] = int16_t(j);
            m_.NodeNumberMap[j] = int16_t(j);
            m_.JunctionTable.first_link[j] = int16_t(m_.incidence_count + 1);
            for (int p = 1; p <= m_.pipe_count; ++p) {
                if (m_.PipeTable.node1[p] == j) m_.IncidenceList[++m_.incidence_count] = int16_t(p);
                if (m_.PipeTable.node2[p] == j) m_.IncidenceList[++m_.incidence_count] = int16_t(-p);
            }
        }
        m_.equation_count = m_.junction_count;
        m_.fgn_count = 2;
        m_.first_fgn_pipe = 1;
        m_.FgnTable.pipe[1] = 1, m_.FgnTable.junction[1] = 1;
        m_.FgnTable.pipe[2] = last_, m_.FgnTable.junction[2] = node(rows_ - 1, 0);
    }

    void append_row(std::initializer_list<int> entries) {
        m_.JunctionTable.first_link[++m_.equation_count] = int16_t(m_.incidence_count + 1);
        for (int e : entries) m_.IncidenceList[++m_.incidence_count] = int16_t(e);
    }

    void loop_rows() {
        // Pseudo-loop: down the first column.
        m_.JunctionTable.first_link[++m_.equation_count] = int16_t(m_.incidence_count + 1);
        m_.IncidenceList[++m_.incidence_count] = 1;
        for (int p = 2; p < last_; ++p) {
            bool on_path = false;
            for (int r = 0; r + 1 < rows_; ++r) on_path |= vertical_[r][0] == p;
            if (on_path) m_.IncidenceList[++m_.incidence_count] = int16_t(p);
        }
        m_.IncidenceList[++m_.incidence_count] = int16_t(last_);
        m_.PseudoLoopTable.root_pipe[1] = 1;
        m_.PseudoLoopTable.fgn_pipe[1] = last_;
        // One loop per cell, clockwise; the pipe indices of a cell ascend
        // as top, left, right, bottom.
        for (int r = 0; r + 1 < rows_; ++r)
            for (int c = 0; c + 1 < cols_; ++c)
                append_row({horizontal_[r][c], -vertical_[r][c], vertical_[r][c + 1], -horizontal_[r + 1][c]});
        m_.JunctionTable.first_link[m_.equation_count + 1] = int16_t(m_.incidence_count + 1);
    }

    Model& m_;
    int rows_, cols_;
    int count_ = 0, last_ = 0;
    int horizontal_[8][128] = {}, vertical_[8][128] = {};
};

void BM_Solution(benchmark::State& state) {
    auto m = std::make_unique<Model>();
    auto w = make_solver_work();
    Grid grid(*m, 5, int(state.range(0)));
    grid.build();
    FileUnits io;
    std::FILE* null_console = std::fopen("/dev/null", "w");
    io.set_console(stdin, null_console);
    io.open_output(UNIT_REPORT, "/dev/null");
    long trials = 0, solutions = 0;
    const long allocations_before = allocation_count;
    for (auto _ : state) {
        grid.reset_flows();
        update_pseudo_loop_constants(*m, *w);
        run_trials(*m, io, *w);
        trials += w->trial_number;
        ++solutions;
    }
    const long allocations = allocation_count - allocations_before;
    io.close_all();
    std::fclose(null_console);
    state.counters["pipes"] = m->pipe_count;
    state.counters["trials_per_solution"] = double(trials) / double(solutions);
    state.counters["allocations_per_solution"] = double(allocations) / double(solutions);
}

}  // namespace

// 5 x 12 junctions: 105 pipes; 5 x 56: 501 pipes; 5 x 111: 996 pipes.
BENCHMARK(BM_Solution)->Arg(12)->Arg(56)->Arg(111)->Unit(benchmark::kMillisecond);
