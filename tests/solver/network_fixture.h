// Test networks for the hydraulic solution: a small description (pipes by
// external node numbers, demands, pumps) is turned into a network model
// with its junction rows, pseudo-loop and loop rows, and an independent
// reference solution is computed by a dense Newton iteration on the
// junction grades in double precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "network/model.h"
#include "network/pipe_formulas.h"

namespace fixture {

using hydran::Model;

enum class Units { US, SI };
enum class Law { HazenWilliams, DarcyWeisbach };

struct PipeSpec {
    int n1, n2;           // external node numbers, 0 = fixed grade node
    float length;         // ft or m
    float diameter;       // stored unit: ft or m
    float roughness;      // C, or roughness height in 1/1000 of the length unit
    float minor_k = 0.0f;
    float grade = 0.0f;   // grade of the fixed grade end (PRV: its setting)
    int pump = 0;         // 1-based index into Net::pumps
    int type = 0;         // 0 open, 1 check valve, 2 closed line
    bool prv = false;     // n1 upstream junction, n2 downstream junction
};

struct PumpSpec {
    float power = 0.0f;  // > 0: constant-power pump
    // Curve pump: three points (head, flow in internal units).
    float h1 = 0, q1 = 0, h2 = 0, q2 = 0, h3 = 0, q3 = 0;
};

struct Net {
    std::string name;
    Units units = Units::US;
    Law law = Law::HazenWilliams;
    std::vector<PipeSpec> pipes{};
    std::vector<std::pair<int, float>> withdrawals{};  // external node, withdrawal
    std::vector<PumpSpec> pumps{};
    float accuracy = 1.0e-4f;
    int max_trials = 40;
};

// A model whose tables hold a network of up to 1000 pipes and junctions
// numbered up to 1999, for tests that fill the tables by hand.
inline std::unique_ptr<Model> new_model() {
    auto m = std::make_unique<Model>();
    m->size_for_network(1000, 1000, 1999);
    return m;
}

inline void set_units(Model& m, Units u, Law law) {
    bool si = u == Units::SI;
    m.unit_code = si ? 3 : 1;
    m.flow_factor = 1.0f;
    m.hw_constant = si ? 10.666f : 4.73f;
    m.dw_constant = si ? 0.08265f : 0.02517f;
    m.power_factor = si ? 0.10197f : 8.814f;
    m.diameter_factor = si ? 1000.0f : 12.0f;
    m.viscosity = law == Law::DarcyWeisbach ? (si ? 1.0e-6f : 1.2e-5f) : 0.0f;
    m.headloss_exponent = law == Law::DarcyWeisbach ? 2.0f : 1.85f;
}

// Fits the pump curve through the three points as the pump input does.
inline void set_pump(Model& m, int k, const PumpSpec& s) {
    auto& t = m.PumpTable;
    if (s.power > 0.0f) {
        t.power[k] = s.power;
        t.exponent[k] = 0.0f;
        return;
    }
    double n = std::log((s.h1 - s.h3) / double(s.h1 - s.h2)) / std::log(double(s.q3) / s.q2);
    double c = (s.h1 - s.h2) / std::pow(double(s.q2), n);
    double slope = -(n * c * std::pow(double(s.q3), n - 1.0));
    t.power[k] = s.q1;
    t.exponent[k] = float(n);
    t.coef[k] = float(c);
    t.slope[k] = float(slope);
    t.intercept[k] = float(s.h3 - slope * s.q3);
    t.shutoff_head[k] = s.h1;
    t.max_flow[k] = s.q3;
}

// Rows of the loop equations, found on a breadth-first tree from the
// junction of the first fixed grade pipe: one pseudo-loop per further
// fixed grade pipe and one loop per chord. A pipe walked up and down the
// tree cancels out of a row.
class LoopRows {
public:
    explicit LoopRows(Model& m) : m_(m) {}

    void build() {
        const int nj = m_.junction_count;
        parent_pipe_.assign(nj + 1, 0);
        parent_.assign(nj + 1, 0);
        std::vector<int> in_tree(m_.pipe_count + 1, 0);
        int root_pipe = m_.first_fgn_pipe;
        int root = m_.PipeTable.node1[root_pipe] + m_.PipeTable.node2[root_pipe];
        std::vector<int> queue{root}, seen(nj + 1, 0);
        seen[root] = 1;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            int cur = queue[q];
            for (int p = 1; p <= m_.pipe_count; ++p) {
                int a = m_.PipeTable.node1[p], b = m_.PipeTable.node2[p];
                if (a == 0 || b == 0 || (a != cur && b != cur)) continue;
                int other = a + b - cur;
                if (seen[other]) continue;
                seen[other] = 1;
                parent_[other] = cur;
                parent_pipe_[other] = p;
                in_tree[p] = 1;
                queue.push_back(other);
            }
        }
        int k = 0;
        for (int p = 1; p <= m_.pipe_count; ++p) {
            bool fgn = m_.PipeTable.node1[p] == 0 || m_.PipeTable.node2[p] == 0;
            if (!fgn || p == root_pipe) continue;
            std::map<int, int> row;
            // From the root's fixed grade node into the root junction...
            row[root_pipe] += m_.PipeTable.node1[root_pipe] == 0 ? 1 : -1;
            int cur = m_.PipeTable.node1[p] + m_.PipeTable.node2[p];
            walk_from_root_to(cur, row);
            // ...and out through p to its fixed grade node.
            row[p] += m_.PipeTable.node1[p] == cur ? 1 : -1;
            ++k;
            m_.PseudoLoopTable.root_pipe[k] = root_pipe;
            m_.PseudoLoopTable.fgn_pipe[k] = p;
            append(row);
        }
        for (int p = 1; p <= m_.pipe_count; ++p) {
            int a = m_.PipeTable.node1[p], b = m_.PipeTable.node2[p];
            if (a == 0 || b == 0 || in_tree[p]) continue;
            std::map<int, int> row;
            row[p] += 1;               // a -> b
            walk_to_root_from(b, row);  // b -> root
            walk_from_root_to(a, row);  // root -> a
            append(row);
        }
    }

private:
    void walk_to_root_from(int j, std::map<int, int>& row) {
        for (; parent_[j] != 0; j = parent_[j]) {
            int t = parent_pipe_[j];
            row[t] += m_.PipeTable.node1[t] == j ? 1 : -1;
        }
    }
    void walk_from_root_to(int j, std::map<int, int>& row) {
        for (; parent_[j] != 0; j = parent_[j]) {
            int t = parent_pipe_[j];
            row[t] += m_.PipeTable.node1[t] == parent_[j] ? 1 : -1;
        }
    }
    void append(const std::map<int, int>& row) {
        ++m_.equation_count;
        m_.JunctionTable.first_link[m_.equation_count] = int(m_.incidence_count + 1);
        for (auto [p, s] : row) {
            if (s == 0) continue;
            m_.size_equation_entries(m_.incidence_count + 1);
            m_.IncidenceList[++m_.incidence_count] = int(s > 0 ? p : -p);
        }
        m_.JunctionTable.first_link[m_.equation_count + 1] = int(m_.incidence_count + 1);
    }

    Model& m_;
    std::vector<int> parent_, parent_pipe_;
};

inline void build_junction_rows(Model& m, const Net& net) {
    std::vector<int> nodes;
    for (const auto& p : net.pipes)
        for (int n : {p.n1, p.n2})
            if (n > 0) nodes.push_back(n);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    m.junction_count = int(nodes.size());
    for (int j = 1; j <= m.junction_count; ++j) {
        m.JunctionTable.number[j] = int(nodes[j - 1]);
        m.NodeNumberMap[nodes[j - 1]] = int(j);
    }
    int np = m.pipe_count;
    for (int i = 1; i <= np; ++i) {
        const auto& s = net.pipes[i - 1];
        m.PipeTable.node1[i] = m.NodeNumberMap[s.n1];
        m.PipeTable.node2[i] = m.NodeNumberMap[s.n2];
    }
    m.incidence_count = 0;
    for (int j = 1; j <= m.junction_count; ++j) {
        m.JunctionTable.first_link[j] = int(m.incidence_count + 1);
        for (int i = 1; i <= np; ++i) {
            if (m.PipeTable.node1[i] == j) m.IncidenceList[++m.incidence_count] = int(i);
            if (m.PipeTable.node2[i] == j) m.IncidenceList[++m.incidence_count] = int(-i);
        }
    }
    m.JunctionTable.first_link[m.junction_count + 1] = int(m.incidence_count + 1);
    m.equation_count = m.junction_count;
}

inline void set_pipe_data(Model& m, int i, const PipeSpec& s) {
    auto& t = m.PipeTable;
    t.number[i] = int(i);
    m.PipeNumberMap[i] = int(i);
    t.length[i] = s.length;
    t.diameter[i] = s.diameter;
    t.roughness[i] = s.roughness;
    t.fixed_grade[i] = s.grade;
    t.type_code[i] = s.type;
    t.closed[i] = s.type >= 2 ? 1 : 0;
    t.pump_index[i] = int(s.pump);
    t.flow[i] = hydran::first_flow_estimate(s.diameter);
    t.minor_coef[i] = hydran::minor_loss_coefficient(m.dw_constant, s.minor_k, s.diameter);
    t.resistance[i] =
        m.viscosity > 0.0f
            ? hydran::dw_resistance(m.dw_constant, s.length,
                                    hydran::starting_friction_factor(s.roughness, s.diameter),
                                    s.diameter)
            : hydran::hw_resistance(m.hw_constant, s.length, s.diameter, s.roughness);
}

// Fills the model for a solution of `net`: tables, junction rows, the
// fixed grade nodes, pumps and demands, and, with `loop_rows`, the
// pseudo-loop and loop rows (else the topology marks for the loop search).
inline void build(Model& m, const Net& net, bool loop_rows = true) {
    int highest = int(net.pipes.size());
    for (const PipeSpec& s : net.pipes) highest = std::max({highest, s.n1, s.n2});
    m.size_for_network(std::max(int(net.pipes.size()), int(net.pumps.size())),
                       int(net.pipes.size()) + 1, highest);
    set_units(m, net.units, net.law);
    m.pipe_count = int(net.pipes.size());
    m.max_trials = net.max_trials;
    m.accuracy_limit = net.accuracy;
    for (int i = 1; i <= m.pipe_count; ++i) set_pipe_data(m, i, net.pipes[i - 1]);
    for (int k = 1; k <= int(net.pumps.size()); ++k) set_pump(m, k, net.pumps[k - 1]);
    m.pump_count = int(net.pumps.size());
    build_junction_rows(m, net);
    // A PRV line stands in both junction rows but, for the equations, runs
    // from a fixed grade node at the valve setting.
    m.fgn_count = 0;
    m.first_fgn_pipe = 0;
    for (int i = 1; i <= m.pipe_count; ++i) {
        if (net.pipes[i - 1].prv) m.PipeTable.node1[i] = 0;
        int a = m.PipeTable.node1[i], b = m.PipeTable.node2[i];
        if (a != 0 && b != 0) continue;
        ++m.fgn_count;
        m.FgnTable.pipe[m.fgn_count] = i;
        m.FgnTable.junction[m.fgn_count] = m.JunctionTable.number[a + b];
        if (m.first_fgn_pipe == 0) m.first_fgn_pipe = i;
    }
    m.fgn_count_less_one = m.fgn_count - 1;
    for (int i = 1; i <= m.pipe_count; ++i)
        m.PipeTable.topo_mark[i] = m.PipeTable.node1[i] == 0 || m.PipeTable.node2[i] == 0 ? 2 : 0;
    if (loop_rows) {
        LoopRows(m).build();
        m.loop_count = m.equation_count - m.junction_count - m.fgn_count + 1;
    }
    for (auto [node, q] : net.withdrawals) {
        int j = m.NodeNumberMap[node];
        m.JunctionTable.demand[j] = -q;
        m.JunctionTable.base_demand[j] = -q;
    }
    m.topology_changed = 1;
}

// ---------------------------------------------------------------------
// Independent reference: the laws in double precision and a Newton
// iteration on the junction grades.

struct Law64 {
    const Model& m;

    double pump_head(int k, double q) const {
        const auto& t = m.PumpTable;
        if (t.exponent[k] == 0.0f) return double(t.power[k]) * m.power_factor / q;
        if (q >= t.max_flow[k]) return double(t.slope[k]) * q + t.intercept[k];
        return t.shutoff_head[k] - double(t.coef[k]) * std::pow(q, double(t.exponent[k]));
    }
    double friction_factor(int p, double q) const {
        double d = m.PipeTable.diameter[p];
        double re = 1.274 * q / (double(m.viscosity) * d);
        if (re > 2000.0) {
            double lg = std::log10(m.PipeTable.roughness[p] / (3700.0 * d) + 5.74 / std::pow(re, 0.9));
            return 0.25 / (lg * lg);
        }
        return re <= 8.0 ? 8.0 : 64.0 / re;
    }
    double resistance(int p, double q) const {
        if (m.viscosity < 1.0e-8f) return m.PipeTable.resistance[p];
        double d = m.PipeTable.diameter[p];
        return double(m.dw_constant) * m.PipeTable.length[p] * friction_factor(p, q) / std::pow(d, 5);
    }
    // Head lost in the direction of flow at magnitude q > 0.
    double head_loss(int p, double q) const {
        double h = resistance(p, q) * std::pow(q, double(m.headloss_exponent)) +
                   double(m.PipeTable.minor_coef[p]) * q * q;
        int k = m.PipeTable.pump_index[p];
        return k ? h - pump_head(k, q) : h;
    }
    // Grade at node1 minus grade at node2 for flow Q (a pump only forward).
    double signed_head_loss(int p, double flow) const {
        if (flow == 0.0) return 0.0;
        return flow > 0 ? head_loss(p, flow) : -head_loss(p, -flow);
    }
    // q > 0 with head_loss(q) = dh (head_loss increases with q).
    double invert(int p, double dh) const {
        double lo = 0.0, hi = 1.0;
        while (head_loss(p, hi) < dh) hi *= 2.0;
        for (int it = 0; it < 200; ++it) {
            double mid = 0.5 * (lo + hi);
            (head_loss(p, mid) < dh ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    // Flow that the grade difference dh = H(node1) - H(node2) drives.
    double flow(int p, double dh, bool closed_line) const {
        if (closed_line) return 0.0;
        int k = m.PipeTable.pump_index[p];
        bool one_way = m.PipeTable.type_code[p] == 1 || (k && m.PumpTable.exponent[k] != 0.0f);
        if (k && m.PumpTable.exponent[k] == 0.0f) return invert(p, dh);
        if (one_way) {
            double at_zero = k ? -double(m.PumpTable.shutoff_head[k]) : 0.0;
            return dh <= at_zero ? 0.0 : invert(p, dh);
        }
        if (dh == 0.0) return 0.0;
        return dh > 0 ? invert(p, dh) : -invert(p, -dh);
    }
};

struct Reference {
    std::vector<double> grade;  // by junction index
    std::vector<double> flow;   // by pipe index
};

// Dense Newton on the junction grades: the flow of every pipe follows from
// the grades at its ends; continuity at every junction is the equation.
inline Reference solve_reference(const Model& m, const std::vector<int>& closed_line) {
    const int nj = m.junction_count, np = m.pipe_count;
    Law64 law{m};
    double mean = 0.0;
    int fgn = 0;
    for (int p = 1; p <= np; ++p)
        if (m.PipeTable.node1[p] == 0 || m.PipeTable.node2[p] == 0) mean += m.PipeTable.fixed_grade[p], ++fgn;
    Reference r{std::vector<double>(nj + 1, mean / fgn), std::vector<double>(np + 1, 0.0)};
    auto end_grade = [&](const std::vector<double>& h, int p, int node) {
        return node == 0 ? double(m.PipeTable.fixed_grade[p]) : h[node];
    };
    auto pipe_flow = [&](const std::vector<double>& h, int p) {
        double dh = end_grade(h, p, m.PipeTable.node1[p]) - end_grade(h, p, m.PipeTable.node2[p]);
        return law.flow(p, dh, closed_line[p] != 0);
    };
    auto residual = [&](const std::vector<double>& h, std::vector<double>& f) {
        double worst = 0.0;
        for (int j = 1; j <= nj; ++j) {
            double s = -double(m.JunctionTable.demand[j]);
            for (int e = m.JunctionTable.first_link[j]; e < m.JunctionTable.first_link[j + 1]; ++e) {
                int entry = m.IncidenceList[e];
                double q = pipe_flow(h, std::abs(entry));
                s += entry > 0 ? q : -q;
            }
            f[j] = s;
            worst = std::max(worst, std::fabs(s));
        }
        return worst;
    };
    std::vector<double> f(nj + 1), fp(nj + 1), trial(nj + 1);
    std::vector<std::vector<double>> jac(nj + 1, std::vector<double>(nj + 2));
    double norm = residual(r.grade, f);
    for (int it = 0; it < 200 && norm > 1e-13; ++it) {
        for (int c = 1; c <= nj; ++c) {  // Jacobian by central differences
            double step = 1e-7 * (1.0 + std::fabs(r.grade[c]));
            trial = r.grade;
            trial[c] += step;
            residual(trial, fp);
            trial[c] -= 2 * step;
            residual(trial, f);
            for (int j = 1; j <= nj; ++j) jac[j][c] = (fp[j] - f[j]) / (2 * step);
        }
        residual(r.grade, f);
        for (int j = 1; j <= nj; ++j) jac[j][nj + 1] = -f[j];
        for (int k = 1; k <= nj; ++k) {  // Gaussian elimination, partial pivoting
            int piv = k;
            for (int i = k + 1; i <= nj; ++i)
                if (std::fabs(jac[i][k]) > std::fabs(jac[piv][k])) piv = i;
            std::swap(jac[k], jac[piv]);
            for (int i = k + 1; i <= nj; ++i) {
                double g = jac[i][k] / jac[k][k];
                for (int c = k; c <= nj + 1; ++c) jac[i][c] -= g * jac[k][c];
            }
        }
        std::vector<double> dx(nj + 1);
        for (int k = nj; k >= 1; --k) {
            double s = jac[k][nj + 1];
            for (int c = k + 1; c <= nj; ++c) s -= jac[k][c] * dx[c];
            dx[k] = s / jac[k][k];
        }
        for (double t = 1.0; t > 1e-6; t *= 0.5) {  // backtracking
            for (int j = 1; j <= nj; ++j) trial[j] = r.grade[j] + t * dx[j];
            double n2 = residual(trial, fp);
            if (n2 < norm) {
                r.grade = trial;
                norm = n2;
                break;
            }
        }
    }
    for (int p = 1; p <= np; ++p) r.flow[p] = pipe_flow(r.grade, p);
    return r;
}

}  // namespace fixture
