#include "network/tanks.h"

#include "network/input_checks.h"

namespace hydran {

int tank_pipe(const Model& m, int k) {
    const int p = pipe_index_of(m, m.TankTable.pipe[k]);
    if (p == 0) return 0;
    // A tank sits at the fixed grade end of its pipe; a pipe between two
    // junctions cannot carry one.
    if (m.PipeTable.node1[p] != 0 && m.PipeTable.node2[p] != 0) return 0;
    return p;
}

float tank_sign(const Model& m, int p) { return m.PipeTable.node2[p] == 0 ? 1.0f : -1.0f; }

int tank_junction(const Model& m, int p) {
    return m.PipeTable.node2[p] == 0 ? m.PipeTable.node1[p] : m.PipeTable.node2[p];
}

}  // namespace hydran
