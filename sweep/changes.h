// Applying a scenario's changes to a network, and taking them back.
#pragma once

#include <vector>

#include "sweep/sweep.h"

namespace hydran::sweep {

// The changes of one scenario, applied on construction and undone (in the
// reverse order, to the values found) on destruction, so that a worker's
// network is the same for every scenario it solves.
class AppliedChanges {
public:
    AppliedChanges(Network& net, const Scenario& scenario);
    ~AppliedChanges();
    AppliedChanges(const AppliedChanges&) = delete;
    AppliedChanges& operator=(const AppliedChanges&) = delete;

private:
    void undo_all();
    Network& net_;
    std::vector<Change> undo_;
};

}  // namespace hydran::sweep
