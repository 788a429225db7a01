// A pump or PRV joined to one plain pipe through a junction of no demand
// that nothing else touches becomes that pipe's pump or PRV: the two are
// written as one pipe.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "inp/import_link_index.h"
#include "inp/import_log.h"
#include "inp/inp_network.h"

namespace hydran::inp {

struct Fold {
    int pipe_link = -1;
    std::string junction, other;
    bool at_from = false;
};

struct Folds {
    std::unordered_map<std::string, Fold> of_link;  // pump or PRV id -> its fold
    std::unordered_set<std::string> pipes;          // ids of the pipes folded into one
};

// The folds of the network, each noted.
Folds find_folds(const InpNetwork& net, const LinkIndex& index, ImportLog& log);

}  // namespace hydran::inp
