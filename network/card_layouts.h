// The record layouts of the card-image data file, each named once: the
// input routines read with them and hydran-convert writes with them, so a
// written file says exactly what the program will take from it.
#pragma once

namespace hydran::card_layout {

// Control record: EPS flag, units, counts, trials, accuracy, specific
// gravity, viscosity, pipe layout and numbering codes.
inline constexpr const char* CONTROL = "(I1,I4,7I5,2F10.6,F10.7,2I5)";
// Three title records, read as one list.
inline constexpr const char* TITLE = "(20A4)";
// Up to four PRVs a record: junction, line, grade.
inline constexpr const char* PRVS = "(2I5,F10.3,2I5,F10.3,2I5,F10.3,2I5,F10.3)";
// Pipe record, numbered layout.
inline constexpr const char* PIPE = "(I1,I4,I5,2F10.2,F10.4,3F10.3,I10)";
// Pipe record, short layout (numbers taken from the record order).
inline constexpr const char* PIPE_SHORT = "(5F10.2,20X,I1,I4,I5)";
// The three head and flow points of a pump curve.
inline constexpr const char* PUMP_POINTS = "(8F10.2)";
// Junction record: demand, elevation, number and the listed pipes; the
// short layout's fixed grade record has the same columns.
inline constexpr const char* JUNCTION = "(2F10.3,12I5)";
// A list of numbers, sixteen a record: the option record, selected pipes and
// junctions, fixed demand junctions, lines opened or closed.
inline constexpr const char* NUMBER_LIST = "(16I5)";
// Pressure-driven demand record, after an option record whose columns 36-40
// hold 1: the exponent (blank: 0.5), the minimum and the required pressure
// heads (ft or m). Its real fields serve both the card format and an
// import's records in memory.
inline constexpr const char* PRESSURE_DEMAND = "(3F10.5)";
// EPS record: duration, period, tank, fixed demand and switch counts, the
// switch timing code, the cut-off code, the rule count and the rule step
// (a record written without them ends after the switch count, and reads
// them as 0).
inline constexpr const char* EPS = "(2F10.4,6I5,F10.4)";
// Tank record: pipe, maximum and minimum elevation, diameter, external flow,
// and the number of points of its volume curve (a record written without
// it ends after the external flow, and reads it as 0).
inline constexpr const char* TANK = "(I5,4F10.2,I5)";
// The points of a tank's volume curve, four (grade, volume) pairs a record,
// after its tank record; the same for an import's records in memory.
inline constexpr const char* VOLUME_POINTS = "(8F10.2)";
// Pressure switch record: pipe, junction, type, two switching grades.
inline constexpr const char* SWITCH = "(3I5,2F10.3)";
// Rule records: a heading (condition, THEN and ELSE action counts,
// priority, kind), then its conditions (OR code, subject, number,
// relation, value, the clock at the start) and its actions (pipe, action,
// value).
inline constexpr const char* RULE = "(3I5,F10.3,I5)";
inline constexpr const char* RULE_CONDITION = "(4I5,2F10.4)";
inline constexpr const char* RULE_ACTION = "(2I5,F10.4)";
// Simulation record: time and the counts and factor of the change set that
// follows it.
inline constexpr const char* SIMULATION = "(F10.4,4I5,2F10.3,I5)";
// A number and a value: specific demand changes and tank flow changes.
inline constexpr const char* NUMBER_AND_VALUE = "(I5,4F10.2)";
// Pipe change record.
inline constexpr const char* PIPE_CHANGE = "(I5,F10.3,3I5)";
// Valve record (as many as columns 41-45 of the option record count, after
// the selection lists): pipe, kind (1 FCV, 3 PBV, 4 GPV), setting, and for
// a GPV the number of points of its head-loss curve, which follow as
// (flow, head loss) pairs, four to a record.
inline constexpr const char* VALVE = "(2I5,F10.3,I5)";
inline constexpr const char* VALVE_CURVE_POINTS = "(8F10.3)";

// Wide node fields. A pipe record names its first node in four columns,
// so node numbers past 9,999 can stand only second. A data set whose
// control record holds a W in column 2 names the nodes of its pipe records
// (and of its pipe change records) in five columns each, as every other
// record already names them: the node numbers of such a data set go to
// 99,999, so it may hold any number of junctions the other fields allow.
// Column 2 is the first column of the numeric flow unit field, so it holds
// no letter in any file that could be read before: every such file reads
// as it did, and a reader that knows nothing of the code refuses a data
// set that has it (its unit field is not a number) instead of taking the
// shifted columns for other values.
inline constexpr char WIDE_NODES_CODE = 'W';
// Column 2 of the control record, looked at before the record is read.
inline constexpr const char* CONTROL_CODE = "(1X,A1)";
// Control record of a data set with wide node fields: the code in column
// 2, the flow unit in columns 3-5, every other field where it was.
inline constexpr const char* CONTROL_WIDE = "(I1,A1,I3,7I5,2F10.6,F10.7,2I5)";
// Pipe record, numbered layout, with both nodes in five columns: every
// field after the first node one column to the right, the pipe number in
// the nine columns left at the end.
inline constexpr const char* PIPE_WIDE = "(I1,I5,I5,2F10.2,F10.4,3F10.3,I9)";
// Pipe record, short layout, with both nodes in five columns: the type code
// one column to the left, in the last column of the part not read.
inline constexpr const char* PIPE_SHORT_WIDE = "(5F10.2,19X,I1,I5,I5)";

// The pipe record layouts of a data set, by its node field code.
inline constexpr const char* pipe_layout(bool wide_nodes) { return wide_nodes ? PIPE_WIDE : PIPE; }
inline constexpr const char* pipe_short_layout(bool wide_nodes) {
    return wide_nodes ? PIPE_SHORT_WIDE : PIPE_SHORT;
}

// The largest numbers the records hold: a pipe record's first node (I4,
// columns 2-5; I5 with wide node fields), and every other node or pipe
// number field (I5).
inline constexpr int MAX_FIRST_NODE = 9999;
inline constexpr int MAX_FIRST_NODE_WIDE = 99999;
inline constexpr int MAX_NUMBER_FIELD = 99999;

// The records of a data set as an import hands them to the run in memory,
// never to a file: the card format's records with every number and count
// field ten columns wide, so that a network is bounded only by memory.
// Every real field keeps its columns and decimals, so that the values read
// are those of the card set's file. A data file cannot ask for them: a
// card set keeps the limits of its format.
inline constexpr const char* CONTROL_UNBOUNDED = "(I1,I4,7I10,2F10.6,F10.7,2I5)";
inline constexpr const char* PRVS_UNBOUNDED = "(2I10,F10.3,2I10,F10.3,2I10,F10.3,2I10,F10.3)";
inline constexpr const char* PIPE_UNBOUNDED = "(I1,2I10,2F10.2,F10.4,3F10.3,I10)";
inline constexpr const char* PIPE_SHORT_UNBOUNDED = "(5F10.2,20X,I1,2I10)";
inline constexpr const char* JUNCTION_UNBOUNDED = "(2F10.3,12I10)";
inline constexpr const char* NUMBER_LIST_UNBOUNDED = "(16I10)";
inline constexpr const char* EPS_UNBOUNDED = "(2F10.4,6I10,F10.4)";
inline constexpr const char* RULE_UNBOUNDED = "(3I10,F10.3,I10)";
inline constexpr const char* RULE_CONDITION_UNBOUNDED = "(4I10,2F10.4)";
inline constexpr const char* RULE_ACTION_UNBOUNDED = "(2I10,F10.4)";
inline constexpr const char* TANK_UNBOUNDED = "(I10,4F10.2,I10)";
inline constexpr const char* SWITCH_UNBOUNDED = "(3I10,2F10.3)";
inline constexpr const char* SIMULATION_UNBOUNDED = "(F10.4,4I10,2F10.3,I5)";
inline constexpr const char* NUMBER_AND_VALUE_UNBOUNDED = "(I10,4F10.2)";
inline constexpr const char* PIPE_CHANGE_UNBOUNDED = "(I10,F10.3,3I10)";
inline constexpr const char* VALVE_UNBOUNDED = "(2I10,F10.3,I10)";

// The layouts one data set is read (and written) with.
struct RecordLayouts {
    const char* control;
    const char* prvs;
    const char* pipe;
    const char* pipe_short;
    const char* junction;
    const char* number_list;
    const char* eps;
    const char* tank;
    const char* switch_record;
    const char* simulation;
    const char* number_and_value;
    const char* pipe_change;
    const char* rule;
    const char* rule_condition;
    const char* rule_action;
    const char* valve;
};

inline constexpr RecordLayouts CARD_FORMAT{CONTROL,     PRVS,    PIPE, PIPE_SHORT, JUNCTION,   NUMBER_LIST,
                                           EPS,         TANK,    SWITCH, SIMULATION, NUMBER_AND_VALUE,
                                           PIPE_CHANGE, RULE,    RULE_CONDITION, RULE_ACTION, VALVE};
inline constexpr RecordLayouts CARD_FORMAT_WIDE_NODES{CONTROL_WIDE, PRVS,       PIPE_WIDE, PIPE_SHORT_WIDE,
                                                      JUNCTION,     NUMBER_LIST, EPS,      TANK,
                                                      SWITCH,       SIMULATION,  NUMBER_AND_VALUE,
                                                      PIPE_CHANGE, RULE,    RULE_CONDITION, RULE_ACTION, VALVE};
inline constexpr RecordLayouts UNBOUNDED{CONTROL_UNBOUNDED,     PRVS_UNBOUNDED,        PIPE_UNBOUNDED,
                                         PIPE_SHORT_UNBOUNDED,  JUNCTION_UNBOUNDED,    NUMBER_LIST_UNBOUNDED,
                                         EPS_UNBOUNDED,         TANK_UNBOUNDED,        SWITCH_UNBOUNDED,
                                         SIMULATION_UNBOUNDED,  NUMBER_AND_VALUE_UNBOUNDED,
                                         PIPE_CHANGE_UNBOUNDED, RULE_UNBOUNDED, RULE_CONDITION_UNBOUNDED,
                                         RULE_ACTION_UNBOUNDED, VALVE_UNBOUNDED};

// The layouts of a data set: unbounded records (an import's, in memory),
// else the card format's, with wide node fields when its control record
// asks for them.
inline constexpr const RecordLayouts& record_layouts(bool unbounded, bool wide_nodes) {
    return unbounded ? UNBOUNDED : wide_nodes ? CARD_FORMAT_WIDE_NODES : CARD_FORMAT;
}

}  // namespace hydran::card_layout
