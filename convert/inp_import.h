// From an INP network to one card-image data set: the network at one time
// (a regular run) or an extended period simulation.
#pragma once

#include <string>
#include <vector>

#include "convert/card_set.h"
#include "convert/inp_file.h"
#include "convert/map_file.h"

namespace hydran::convert {

struct ImportOptions {
    double time = 0;      // hours: the steady state at this time
    bool eps = false;     // an extended period simulation from time 0
    double period = 0;    // hours: the EPS period (0: the INP's hydraulic step)
    bool approximate = false;
};

struct ImportCounts {
    int pipes = 0, junctions = 0, fixed_grade_nodes = 0, pumps = 0, valves = 0, tanks = 0;
};

struct ImportResult {
    CardSet set;
    std::vector<MapRow> map;
    std::vector<std::string> notes;     // approximations and what was left out
    std::vector<std::string> refusals;  // why the network cannot be converted
    ImportCounts counts;
};

// Fills `result`; the conversion stands only when result.refusals is empty.
void import_inp(const InpFile& inp, const std::string& source_name, const ImportOptions& options,
                ImportResult& result);

// The card images of an imported network (when it was not refused),
// written and read back through the program's input: a value that cannot
// be written, or that reads back as another, is one more refusal; a set
// written with wide node fields says so in the notes.
void write_imported_card_images(ImportResult& result, std::string& text);

}  // namespace hydran::convert
