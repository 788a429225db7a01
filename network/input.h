// Reading one data set: control record, PRVs, pipes with their pumps,
// junctions, and the option, selection, EPS, tank, fixed-demand, switch
// and simulation records. Data errors are reported and set stop_flag;
// conditions that leave the tables unusable take the error exit.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "network/model.h"
#include "records/file_units.h"

namespace hydran {

// Control record and title, unit headings and constants, the PRV records.
// A control record with zero pipes takes the completion exit.
void read_control_record(Model& m, FileUnits& io);
// Whether the next control record opens a data set (a pipe count other
// than zero), read ahead so that the run reads it again. False at the end
// of the file; a record that cannot be read ends the run (RunEnd).
// `unbounded`: the input holds an import's records in memory
// (Model::unbounded_records).
bool control_record_follows(FileUnits& io, bool unbounded = false);
void read_prv_records(Model& m, FileUnits& io);
// The constants of m.unit_code: flow, head loss, power and diameter factors.
void set_unit_constants(Model& m);

void read_pipe_records(Model& m, FileUnits& io);
// The warnings on a pipe's values as read (diameter in input units), shared
// by the pipe records and the pipe change records.
void write_pipe_value_warnings(FileUnits& io, float length, float diameter, float roughness);
// PipeTable.resistance of pipe i from its stored length, diameter and
// roughness (a Darcy-Weisbach pipe starts from its first friction factor).
void set_pipe_resistance(Model& m, int i);
// The INP format's head-loss laws for the data set (the option record's
// code): the Hazen-Williams exponents 1.852 and 4.871 with their constant,
// and the peer's Darcy-Weisbach friction factor in the trials; every
// resistance is computed again.
void use_inp_head_loss_laws(Model& m);
// Pump of pipe i (pump field `field`, pipe number `number`).
void read_pump(Model& m, FileUnits& io, int i, float field, int number);

void number_junctions(Model& m, FileUnits& io);
void apply_prv_grades(Model& m);
// Lines added after the pipes enter the junction rows: each entry (a
// junction, its signed line, + where the line leaves it) goes at the end of
// its junction's row, in the order given. The lines' indices are above
// every pipe's, so each row stays in increasing pipe order.
void append_to_junction_rows(Model& m, std::vector<std::pair<int32_t, int32_t>> entries);
void read_junction_records(Model& m, FileUnits& io);

// Pump of a pipe in pump slot `slot`: a power pump of power `field`, or,
// for a negative field, the pump data record read from the input and
// turned into a power or a fitted curve. Writes the pump lines when `echo`
// (data that do not suit set stop_flag). Returns the pipe's type code as
// changed by the pump (a curve pump line acts as a check valve).
int32_t read_pump_into_slot(Model& m, FileUnits& io, int slot, float field, int number,
                            int32_t type_code, bool echo);

// The three points of a pump data record, flows in the data set's unit,
// and the further points of a curve of more than three (head, flow), read
// from the records that follow when columns 61-70 give their number.
struct PumpPoints {
    float h1 = 0, q1 = 0, h2 = 0, q2 = 0, h3 = 0, q3 = 0;
    std::vector<std::array<float, 2>> further = {};
};
// As read_pump_into_slot, with the points of a pump data record given
// (used when `field` is not positive) instead of read.
int32_t enter_pump_into_slot(Model& m, FileUnits& io, int slot, float field, const PumpPoints& points,
                             int number, int32_t type_code, bool echo);

// The pump of slot `slot` at another speed, without a report line: a
// power pump of power `power` (> 0), or the curve through the points
// (scaled by the caller); a curve of more points keeps its place in the
// curve table.
void enter_pump_speed(Model& m, int slot, float power, const PumpPoints& points);

void read_option_records(Model& m, FileUnits& io);
// The valve records the option record counts (after the selection lists).
void read_valve_records(Model& m, FileUnits& io);
// The rule records after the switch records (none when the EPS record
// counts none); their references are checked, a fault sets stop_flag.
void read_rule_records(Model& m, FileUnits& io);
// Initial state of every tank after the tank records: full or empty tanks
// start with their pipe closed.
void set_initial_tank_state(Model& m, FileUnits& io);
// The simulation record (also the last record of every change set).
void read_simulation_record(Model& m, FileUnits& io);

}  // namespace hydran
