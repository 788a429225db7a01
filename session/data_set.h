// One data set of a run, from its control record to the end of its
// analysis: the sequence the program and a run in memory share.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "network/model.h"
#include "records/file_units.h"
#include "solver/solver.h"

namespace hydran {

// What the caller does between the phases of a data set.
struct DataSetSteps {
    // After the control record and its title records.
    std::function<void(const Model&)> after_control;
    // After the last input record (the first simulation record), before
    // the connectivity checks and the loops: changes made here are the
    // data set's own for its whole analysis.
    std::function<void(Model&)> after_input;
    // Stop after the connectivity checks and the loops, before the first
    // solution (the model is then ready for the trials).
    bool stop_before_analysis = false;
    // Stop after the last input record, before the topology.
    bool stop_after_input = false;
};

// A data set whose input records were read before its run, elsewhere (in
// memory, as a check of records just written): the model as they left it,
// the report their reading wrote (records ended by '\n') and how many
// records of the input that was. A run goes on from there as if it had read
// them itself.
struct ReadDataSet {
    std::unique_ptr<Model> model;
    std::string report;
    long records = 0;
};

// The records of the data set (control record through the first
// simulation record).
void read_data_set_input(Model& m, FileUnits& io);

// The whole data set; returns when the next data set follows, and the
// completion and error exits unwind (RunEnd).
void run_data_set(Model& m, FileUnits& io, SolverWork& work, const DataSetSteps& steps = {});

// The rest of a data set whose input records have been read (the model
// as they left it): from the changes after the input to the end of its
// analysis, as run_data_set runs it.
void run_read_data_set(Model& m, FileUnits& io, SolverWork& work, const DataSetSteps& steps = {});

}  // namespace hydran
