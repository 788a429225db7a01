#include "session/data_set.h"

#include "eps/eps.h"
#include "network/input.h"
#include "topology/topology.h"

namespace hydran {

void read_data_set_input(Model& m, FileUnits& io) {
    read_pipe_records(m, io);
    number_junctions(m, io);
    read_junction_records(m, io);
    read_option_records(m, io);  // ends with the first simulation record
}

void run_data_set(Model& m, FileUnits& io, SolverWork& work, const DataSetSteps& steps) {
    read_control_record(m, io);  // takes the completion exit on zero pipes
    if (steps.after_control) steps.after_control(m);
    read_data_set_input(m, io);
    run_read_data_set(m, io, work, steps);
}

void run_read_data_set(Model& m, FileUnits& io, SolverWork& work, const DataSetSteps& steps) {
    if (steps.after_input) steps.after_input(m);
    if (steps.stop_after_input) return;
    run_topology_phase(m, io);  // connectivity, loops, summary line
    if (steps.stop_before_analysis) return;
    run_simulations(m, io, work);
}

}  // namespace hydran
