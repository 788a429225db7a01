#include "network/model.h"

namespace hydran {

void Model::clear_for_data_set() {
    PipeTable.number.clear();
    PipeTable.topo_mark.clear();
    PipeTable.pump_index.clear();
    PipeTable.closed.clear();
    PipeTable.fixed_grade.clear();
    JunctionTable.number.clear();
    JunctionTable.first_link.clear();
    JunctionTable.elevation.clear();
    JunctionTable.demand.clear();
    JunctionTable.base_demand.clear();
    topo.node_reached.clear();
    topo.node_visited.clear();
    topo.tree_pipe.clear();
    PipeNumberMap.clear();
    NodeNumberMap.clear();
    NodePresent.clear();
    PrvInputMark.clear();
}

}  // namespace hydran
