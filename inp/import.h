// From an INP network to one card-image data set: the network at one time
// (a regular run) or an extended period simulation.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "inp/card_set.h"
#include "inp/inp_file.h"
#include "inp/map_file.h"
#include "session/data_set.h"

namespace hydran::inp {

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
    bool set_built = false;  // the card set was made (refusals of approximations may stand)
};

// Fills `result`; the conversion stands only when result.refusals is empty.
void import_inp(const InpFile& inp, const std::string& source_name, const ImportOptions& options,
                ImportResult& result);
// The same, the file handed over: its rows go once they are read, before
// the network is built from them.
void import_inp(InpFile&& inp, const std::string& source_name, const ImportOptions& options, ImportResult& result);

// The card images of an imported network for a data file (when it was not
// refused), written and read back through the program's input: a count or
// number past the card format's fields, a value that cannot be written, or
// one that reads back as another, is one more refusal; a set written with
// wide node fields says so in the notes.
void write_imported_card_images(ImportResult& result, std::string& text);

// The records of an imported network for a run in memory: its card images
// when it fits a card set, so that the run is that of its data file, else
// its unbounded records (network/card_layouts.h); written and read back
// as above. Returns which were written. With `read`, the data set as read
// back is kept there (when it was not refused), for the run to go on from.
RecordFields write_imported_records(ImportResult& result, std::string& text, ReadDataSet* read = nullptr);

}  // namespace hydran::inp
