/*
 * Sizes and clears the model's tables as a data set becomes known. Clearing needs only the pipe
 * count and empties the junction tables and number maps. The maps then grow with the numbers
 * noted, and the junction tables are sized once number_nodes has counted the nodes. The equation
 * entries follow from the lengths of the junction rows. Alternatively, size_for_network does all
 * this in one pass from given counts.
 */
#include "network/model.h"

#include <algorithm>

namespace hydran {

namespace {

// A table whose every entry the data set's input writes, or that it reads
// only as far as it has written: sized, its old contents kept.
template <typename T>
void size(Table<T>& t, int n, ZeroedMemory* memory) {
    t.grow(n, memory);
}

// Runs one group of sizings and, if memory runs out, puts the group's name in the shortage before
// passing the same exception on, so that the name is there for whoever catches it.
template <typename F>
void named(const char* what, F sizing) {
    try {
        sizing();
    } catch (MemoryShortage& shortage) {
        shortage.what = what;
        throw;
    }
}

}  // namespace

std::size_t model_table_bytes() {
    // With 1000 pipes the sum is 16000 + 16000 + 12000 + 7500 + 6000 = 57500 entries of 4 bytes,
    // or 230000 bytes, plus 65536 of slack: 295536 in all.
    constexpr std::size_t pipes = CLASSIC_PIPE_CAPACITY, junctions = CLASSIC_PIPE_CAPACITY,
                          numbers = 3 * CLASSIC_PIPE_CAPACITY, entries = CLASSIC_EQUATION_ENTRIES;
    // Pipe tables (16), junction and topology tables (16, with the row
    // starts), the number maps (4), the equation entries, the report's
    // work, each with some alignment; the small tables in the slack.
    return 4 * (16 * pipes + 16 * junctions + 4 * numbers + entries + 6 * pipes) + 64 * 1024;
}

void Model::clear_for_data_set() {
    // A negative pipe count sizes for none, and one above field_max() is held there.
    const int np = std::clamp(pipe_count, 0, field_max());
    named("PIPE TABLES", [&] {
        auto& p = PipeTable;
        for (Table<int32_t>* t : {&p.number, &p.topo_mark, &p.pump_index, &p.closed, &p.valve_index})
            t->reset(np, memory);
        p.fixed_grade.reset(np, memory);
        for (Table<int32_t>* t : {&p.node1, &p.node2, &p.type_code}) size(*t, np, memory);
        for (Table<float>* t : {&p.length, &p.diameter, &p.roughness, &p.flow, &p.resistance,
                                &p.minor_coef, &p.head_drop, &p.minor_k})
            size(*t, np, memory);
    });
    valve_count = 0;
    valve_curve_point_count = 0;
    topo.search_tail = 0;
    // The junction count is not known yet, so these start again from no entries. Old contents
    // would do harm: number_nodes counts every nonzero NodePresent mark as a junction, and
    // build_junction_lists adds to first_link without setting it to zero first.
    auto& j = JunctionTable;
    for (Table<int32_t>* t : {&j.number, &j.first_link, &topo.node_reached, &topo.node_visited,
                              &topo.tree_pipe, &topo.free_pipe_count, &topo.fgn_anchor, &PipeNumberMap, &NodeNumberMap,
                              &NodePresent, &PrvInputMark})
        t->reset(0, memory);
    for (Table<float>* t : {&j.elevation, &j.demand, &j.base_demand}) t->reset(0, memory);
}

void Model::size_junction_tables(int junctions) {
    const int nj = std::max(junctions, 0);
    named("JUNCTION TABLES", [&] {
        auto& j = JunctionTable;
        size(j.number, nj, memory);
        for (Table<float>* t : {&j.demand, &j.base_demand, &j.elevation, &j.grade, &j.pressure})
            size(*t, nj, memory);
        // Row starts: the junction rows, then every equation row, and the
        // one past the last row.
        size(j.first_link, std::max(nj, std::clamp(pipe_count, 0, field_max())) + 1, memory);
        for (Table<int32_t>* t : {&topo.node_reached, &topo.node_visited, &topo.tree_pipe,
                                  &topo.search_queue, &topo.disconnected_list, &topo.frontier,
                                  &topo.next_frontier, &topo.free_pipe_count, &topo.fgn_anchor,
                                  &topo.cut_off})
            size(*t, nj, memory);
        size(topo.loop_path, nj + 1, memory);
    });
}

// The four maps must grow together, because number_nodes runs to the capacity of NodePresent and
// writes NodeNumberMap at the same index. Growing by half spares a new sizing for each higher
// number.
void Model::note_number(int number) {
    named("NUMBER MAPS", [&] {
        for (Table<int32_t>* t : {&PipeNumberMap, &NodeNumberMap, &NodePresent, &PrvInputMark})
            if (number > t->capacity()) t->grow_by_half(number, memory);
    });
}

// Covers the same tables as clear_for_data_set, since one pipe index is used across them all; a
// new pipe table belongs in both. pipe_count is left as it is.
void Model::grow_pipe_tables(int np) {
    auto& p = PipeTable;
    for (Table<int32_t>* t : {&p.number, &p.node1, &p.node2, &p.closed, &p.pump_index, &p.type_code, &p.topo_mark,
                              &p.valve_index})
        grow(*t, np, "PIPE TABLES");
    for (Table<float>* t : {&p.length, &p.diameter, &p.roughness, &p.fixed_grade, &p.flow, &p.resistance,
                            &p.minor_coef, &p.head_drop, &p.minor_k})
        grow(*t, np, "PIPE TABLES");
}

void Model::size_for_network(int pipes, int junctions, int highest_number) {
    // clear_for_data_set takes its size from pipe_count, so the count asked for stands in during
    // that call. Clearing has to come before the other sizings because it resets the junction
    // tables and maps.
    const int saved = pipe_count;
    pipe_count = pipes;
    clear_for_data_set();
    pipe_count = saved;
    size_junction_tables(std::max(junctions, pipes));
    note_number(std::max(highest_number, 1));
    // Each pipe gives the junction rows at most two entries, so 1000 pipes fill up to 2000 of the
    // 4008 and the rest is left for further rows.
    size_equation_entries(4 * pipes + 8);
    named("SMALL TABLES", [&] {
        for (Table<int32_t>* t : {&FgnTable.junction, &FgnTable.pipe, &PrvTable.junction, &PrvTable.line,
                                  &TankTable.pipe, &TankTable.status, &SwitchTable.pipe,
                                  &SwitchTable.junction, &SwitchTable.type, &SelectedPipeList,
                                  &SelectedJunctionList, &FixedDemandList, &PseudoLoopTable.root_pipe,
                                  &PseudoLoopTable.fgn_pipe})
            size(*t, pipes, memory);
        for (Table<float>* t : {&PrvTable.grade, &PumpTable.power, &PumpTable.exponent, &PumpTable.coef,
                                &PumpTable.shutoff_head, &PumpTable.max_flow, &PumpTable.slope,
                                &PumpTable.intercept, &PumpTable.head1, &PumpTable.flow1, &PumpTable.head2,
                                &PumpTable.flow2, &PumpTable.head3, &PumpTable.flow3, &TankTable.max_elevation, &TankTable.min_elevation,
                                &TankTable.diameter, &TankTable.external_flow, &SwitchTable.value1,
                                &SwitchTable.value2, &SwitchTable.current_value, &FixedGradeResultList,
                                &PumpHeadResultList})
            size(*t, pipes, memory);
    });
}

// Slots count from 1: with two pumps present the new one gets slot 3.
int Model::add_pump() {
    const int slot = pump_count + 1;
    auto& t = PumpTable;
    for (Table<float>* table : {&t.power, &t.exponent, &t.coef, &t.shutoff_head, &t.max_flow,
                                &t.slope, &t.intercept, &t.head1, &t.flow1, &t.head2, &t.flow2, &t.head3,
                                &t.flow3})
        grow(*table, slot, "PUMP TABLE");
    for (Table<int32_t>* table : {&t.curve_first, &t.curve_points}) grow(*table, slot, "PUMP TABLE");
    // Set here so that the slot starts without curve points, whatever the table held.
    t.curve_points[slot] = 0;
    // Raised only after every table has grown, so a shortage on the way leaves the old count.
    pump_count = slot;
    return slot;
}

// IncidenceList is filled from index 1, so `entries` is also the last index in use.
void Model::size_equation_entries(int entries) {
    grow(IncidenceList, entries, "EQUATION ENTRIES");
}

}  // namespace hydran
