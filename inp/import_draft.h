// The data set an import builds before it is numbered: junctions and pipes
// by index, the pipe of each INP link and the junction of each INP node,
// the tanks' pipes and junctions, and what an EPS adds (switches and change
// sets). The building steps add to it; numbers are given last, when it is
// known which elements remain (import_numbering.h).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inp/card_set.h"
#include "inp/inp_network.h"

namespace hydran::inp {

// A pipe of the data set being built: ends are indices into the draft's
// junctions, or -1 for a fixed grade end.
struct Pipe {
    CardPipe card;
    int end1 = -1, end2 = -1;
    const char* kind = "";  // map kind: pipe, pump, valve; empty for pipes the converter adds
    std::string id;      // INP id of the element it stands for
    std::string made;    // what an added pipe is for
    bool prv = false;
    double prv_grade = 0;
    // A control valve the line holds (its valve record, the pipe number
    // left for the numbering).
    CardValve valve;
    bool dropped = false;
    int number = 0;
    int grade_node = -1;  // index into the INP nodes of the reservoir or tank that gives its fixed grade
    // A pump's pipe: the speed its pump data were written for (0: none yet,
    // a pump closed from the start written at speed 1).
    double pump_speed = 0;
};

// A PSV's line holds a fixed grade at its first end and feeds its second
// end, as a PRV's line holds one at its second end fed from its first.
inline bool holds_psv(const Pipe& p) { return p.valve.kind == CARD_VALVE_PSV; }

struct Junction {
    std::string id;      // INP id; empty for a junction the converter adds
    double elevation = 0, demand = 0;
    bool dropped = false;
    int number = 0;
    int node = -1;       // index into the INP nodes
};

// The demands and lines that change at one time of an EPS.
struct Change {
    double time;
    std::map<int, double> demands;  // junction index -> demand
    std::vector<int> lines;         // pipe indices
    std::vector<std::pair<int, double>> grades;  // pipe index -> new fixed grade
    std::vector<std::pair<int, double>> speeds;  // pump link index -> its new speed (0: stopped)
    double factor = 1;
};

struct DraftSet {
    // Sized for the network's nodes and links, none of them built yet;
    // room for them and the few the converter adds, so that the tables
    // of a large network are not copied as they grow.
    explicit DraftSet(const InpNetwork& net)
        : junction_of_node(net.nodes.size(), -1), pipe_of_link(net.links.size(), -1) {
        junctions.reserve(with_additions(net.nodes.size()));
        pipes.reserve(with_additions(net.links.size()));
    }
    static std::size_t with_additions(std::size_t n) { return n + n / 64 + 16; }

    std::vector<Junction> junctions;
    std::vector<int> junction_of_node;  // node index -> its junction, -1 for none
    std::vector<Pipe> pipes;
    std::vector<int> pipe_of_link;      // link index -> the pipe that carries its own data, -1 for none
    std::map<std::string, int> tank_pipe;      // tank id -> pipe of its tank record
    std::map<std::string, int> tank_junction;  // tank id -> junction whose grade is its level
    std::unordered_set<std::string> reversed_links;  // merged pipes that run against their INP link
    // EPS
    std::vector<CardSwitch> switches;  // pipe and junction as indices until numbered
    std::vector<Change> changes;
    std::vector<int> fixed_demands;    // junction indices
};

int add_junction(DraftSet& draft, const std::string& id, double elevation, int node);
int add_pipe(DraftSet& draft, const Pipe& p);
// The junction of INP node `node`, made with its demand at `hours` when
// it has none yet.
int junction_of(DraftSet& draft, const InpNetwork& net, int node, double hours);
// The pipe that carries the data of the link of that id; -1 for none.
int pipe_of_link(const DraftSet& draft, const InpNetwork& net, const std::string& link_id);
// Whether junction index `junction` or pipe index `pipe` (-1 for none)
// stands in the data set.
bool junction_kept(const DraftSet& draft, int junction);
bool pipe_kept(const DraftSet& draft, int pipe);

// The fixed grade a reservoir (its head at `hours`) or a tank (its
// initial level) gives.
double fixed_grade_of(const InpNetwork& net, const Node& n, double hours);
// The length and roughness of the short pipes the converter adds.
double short_length(const InpNetwork& net);
double short_roughness(const InpNetwork& net);

}  // namespace hydran::inp
