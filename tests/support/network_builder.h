// Builds network models directly, as the pipe and junction input leave
// them for the topology phase: fixed grade pipes marked and listed,
// junctions numbered in increasing node number, incidence rows in pipe
// order, PRV lines with their first node cleared after the rows are built.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "network/model.h"

namespace hydran::testing {

struct PipeSpec {
    int n1, n2;           // external node numbers, 0 = fixed grade node
    bool prv = false;     // the pipe is the line of a PRV (n1 upstream)
    bool closed = false;  // closed line
};

inline std::unique_ptr<Model> build_model(const std::vector<PipeSpec>& pipes) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    m.pipe_count = static_cast<int>(pipes.size());
    int highest = 1;
    for (const PipeSpec& s : pipes) highest = std::max({highest, s.n1, s.n2, m.pipe_count});
    m.size_for_network(m.pipe_count, m.pipe_count + 1, highest);
    m.fgn_count = 0;
    m.incidence_count = 0;
    m.prv_count = 0;
    for (int i = 1; i <= m.pipe_count; ++i) {
        const PipeSpec& s = pipes[static_cast<std::size_t>(i - 1)];
        m.PipeTable.number[i] = (i);
        m.PipeNumberMap[i] = (i);
        m.PipeTable.node1[i] = (s.n1);
        m.PipeTable.node2[i] = (s.n2);
        m.PipeTable.type_code[i] = s.closed ? 2 : 0;
        m.PipeTable.closed[i] = s.closed ? 1 : 0;
        if (s.prv) {
            ++m.prv_count;
            m.PrvTable.line[m.prv_count] = i;
            m.PrvTable.junction[m.prv_count] = s.n2;
        }
        if (s.prv || std::min(s.n1, s.n2) <= 0) {
            ++m.fgn_count;
            m.PipeTable.topo_mark[i] = 2;
            if (m.fgn_count == 1) m.first_fgn_pipe = i;
            m.FgnTable.junction[m.fgn_count] = s.prv ? s.n2 : s.n1 + s.n2;
            m.FgnTable.pipe[m.fgn_count] = i;
        }
        if (s.n1 > 0) m.NodePresent[s.n1] = (s.n1);
        if (s.n2 > 0) m.NodePresent[s.n2] = (s.n2);
    }
    m.fgn_count_less_one = m.fgn_count - 1;
    int nj = 0;
    for (int n = 1; n <= highest; ++n) {
        if (m.NodePresent[n] == 0) continue;
        ++nj;
        m.JunctionTable.number[nj] = (n);
        m.NodeNumberMap[n] = (nj);
    }
    m.junction_count = nj;
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(nj + 1));
    for (int i = 1; i <= m.pipe_count; ++i) {
        const PipeSpec& s = pipes[static_cast<std::size_t>(i - 1)];
        if (s.n1 > 0) rows[static_cast<std::size_t>(m.NodeNumberMap[s.n1])].push_back(i);
        if (s.n2 > 0) rows[static_cast<std::size_t>(m.NodeNumberMap[s.n2])].push_back(-i);
        if (s.prv) m.PipeTable.node1[i] = 0;
    }
    for (int j = 1; j <= nj; ++j) {
        m.JunctionTable.first_link[j] = (m.incidence_count + 1);
        for (int e : rows[static_cast<std::size_t>(j)])
            m.IncidenceList[++m.incidence_count] = (e);
    }
    for (int i = 1; i <= m.pipe_count; ++i) {
        if (m.PipeTable.node1[i] > 0) m.PipeTable.node1[i] = m.NodeNumberMap[m.PipeTable.node1[i]];
        if (m.PipeTable.node2[i] > 0) m.PipeTable.node2[i] = m.NodeNumberMap[m.PipeTable.node2[i]];
    }
    m.JunctionTable.first_link[nj + 1] = (m.incidence_count + 1);
    m.equation_count = nj;
    return mp;
}

// Row r of the equation structure as signed pipe indices.
inline std::vector<int> row(const Model& m, int r) {
    std::vector<int> out;
    for (int e = m.JunctionTable.first_link[r]; e < m.JunctionTable.first_link[r + 1]; ++e)
        out.push_back(m.IncidenceList[e]);
    return out;
}

}  // namespace hydran::testing
