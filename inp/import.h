// From an INP network to one card-image data set: the network at one time
// (a regular run) or an extended period simulation.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "inp/card_set.h"
#include "inp/inp_file.h"
#include "inp/map_file.h"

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

// A pump whose INP curve of more than three points the card set holds as a
// fitted three-point law; the fit is made again where the pump works in
// the converted network's own run (pump_refit_by_run.h).
struct FittedPump {
    int card_pipe = -1;  // its line: an index into set.pipes (-1: left out)
    std::string id, curve;
    std::vector<std::pair<double, double>> points;  // the INP curve (flow, head)
    // The card's heads are the curve's times speed², its flows the curve's
    // times speed and flow_scale (INP flow unit to the card set's).
    double speed = 1, flow_scale = 1;
    size_t note = 0;  // the note that tells how it was fitted
};

struct ImportResult {
    CardSet set;
    std::vector<MapRow> map;
    std::vector<std::string> notes;     // approximations and what was left out
    std::vector<std::string> refusals;  // why the network cannot be converted
    ImportCounts counts;
    std::vector<FittedPump> fitted_pumps;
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
// as above. Returns which were written.
RecordFields write_imported_records(ImportResult& result, std::string& text);

}  // namespace hydran::inp
