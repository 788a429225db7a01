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
// EPS record: duration, period, tank, fixed demand and switch counts, and
// the switch timing code (a record written without it ends after the
// switch count, and reads it as 0).
inline constexpr const char* EPS = "(2F10.4,4I5)";
// Tank record: pipe, maximum and minimum elevation, diameter, external flow.
inline constexpr const char* TANK = "(I5,4F10.2)";
// Pressure switch record: pipe, junction, type, two switching grades.
inline constexpr const char* SWITCH = "(3I5,2F10.3)";
// Simulation record: time and the counts and factor of the change set that
// follows it.
inline constexpr const char* SIMULATION = "(F10.4,4I5,2F10.3,I5)";
// A number and a value: specific demand changes and tank flow changes.
inline constexpr const char* NUMBER_AND_VALUE = "(I5,4F10.2)";
// Pipe change record.
inline constexpr const char* PIPE_CHANGE = "(I5,F10.3,3I5)";

// The largest numbers the records hold: a pipe record's first node (I4,
// columns 2-5), and every other node or pipe number field (I5).
inline constexpr int MAX_FIRST_NODE = 9999;
inline constexpr int MAX_NUMBER_FIELD = 99999;

}  // namespace hydran::card_layout
