// The section readers: the INP file's rows into the plain network of
// nodes, links, curves, patterns and controls, with the options and times
// that the building steps need. A value that is not a number, or a
// reference to no element, refuses the network with its section and line.
#pragma once

#include "inp/import_log.h"
#include "inp/inp_file.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// The longest time the converter takes, in hours (over a hundred years):
// it bounds the counts of steps and the pattern indices.
constexpr double MAX_HOURS = 1.0e6;
// The most pattern steps an EPS may run through.
constexpr int MAX_STEPS = 100000;

// The network of the file; what cannot be read is said in `log`.
InpNetwork read_inp_network(const InpFile& inp, ImportLog& log);

}  // namespace hydran::inp
