// The limits that remain on a data set: those of the card format itself.
// Every table of the model is sized from the data set (network/table.h),
// so a network is bounded only by what its records can hold and by the
// machine's memory. Programs that write data files (the INP converter)
// check against these same numbers.
#pragma once

namespace hydran {

// Highest number a five-column integer field holds: pipe and node numbers,
// and the counts of the control, option, EPS and simulation records.
constexpr int FIVE_COLUMN_MAX = 99999;
// Highest node number that can stand first in a pipe record (columns
// 2-5); a node numbered above it can only be the second node of its pipes,
// unless the data set's control record asks for wide node fields (a W in
// column 2, network/card_layouts.h), whose first node holds NUMBER_MAX.
constexpr int FIRST_NODE_MAX = 9999;
// Highest pipe or node number: every number must fit the five-column
// fields that name pipes and nodes (junction, PRV, tank, switch and change
// records, the pipe lists of the junction records).
constexpr int NUMBER_MAX = FIVE_COLUMN_MAX;
// Counts of the data set read from five-column fields: pipes, junctions
// and PRVs (control record), tanks, fixed demands and switches (EPS
// record), selected pipes and junctions (option record).
constexpr int COUNT_MAX = FIVE_COLUMN_MAX;

// Highest count or number of the records an import hands to the run in
// memory (network/card_layouts.h): their ten-column fields hold more, but a
// table index stays well within 32 bits.
constexpr int UNBOUNDED_MAX = 999999999;

// The pipes of the program's classic fixed tables, and the only place that
// number is written. Networks within it are solved with the equations and
// the sparse solver they always had (the program's own, solver/matx10/),
// so that their reports stay as they were; larger ones may be set up
// differently. The run's block of memory is laid out for a network of
// this size, whose equations hold at most CLASSIC_EQUATION_ENTRIES
// entries.
constexpr int CLASSIC_PIPE_CAPACITY = 1000;
constexpr int CLASSIC_EQUATION_ENTRIES = CLASSIC_PIPE_CAPACITY * 15 / 2;
// Pipe records hold at most this many pipes per junction for the
// geometric verification (the junction record lists ten); more pipes at a
// junction are allowed and not verified beyond the tenth.
constexpr int LISTED_PIPES_PER_JUNCTION = 10;

// Simulations or periods a data set may run although its records stop
// asking for them (a regular run whose period no longer meets its change
// times, or an EPS whose time does not advance): the run then ends by the
// error exit when this many have been made.
constexpr int SIMULATIONS_WITHOUT_RECORDS = 100;

}  // namespace hydran
