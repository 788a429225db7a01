// The building of a card set from an INP network (the plain value the
// section readers make, import_sections.h), shared by the files of its
// steps: the links (import_links.cpp), the repairs (import_repairs.cpp),
// the EPS parts (import_eps.cpp), the emitters (import_emitters.cpp), the
// report's selection (import_report.cpp) and the run itself with the
// numbering, the counts and the card set (import.cpp).
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inp/import.h"
#include "inp/import_controls.h"
#include "inp/import_log.h"
#include "inp/import_sections.h"
#include "inp/inp_network.h"

namespace hydran {
struct Model;
}

namespace hydran::inp {

// A pipe of the data set being built: ends are indices into the importer's
// junctions, or -1 for a fixed grade end.
struct Pipe {
    CardPipe card;
    int end1 = -1, end2 = -1;
    std::string kind;    // map kind: pipe, pump, valve; empty for pipes the converter adds
    std::string id;      // INP id of the element it stands for
    std::string made;    // what an added pipe is for
    bool prv = false;
    double prv_grade = 0;
    // A control valve the line holds (its valve record, pipe number left
    // for the numbering).
    CardValve valve;
    bool dropped = false;
    int number = 0;
    std::string grade_node;  // INP id of the reservoir or tank that gives its fixed grade
    // A pump's pipe: the speed its pump data were written for (0: none yet,
    // a pump closed from the start written at speed 1).
    double pump_speed = 0;
};

struct Junction {
    std::string id;      // INP id; empty for a junction the converter adds
    std::string kind;    // junction, or tank for a tank's own junction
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

// A pump or PRV joined to one plain pipe through a junction of no demand
// that nothing else touches becomes that pipe's pump or PRV.
struct Fold {
    int pipe_link = -1;
    std::string junction, other;
    bool at_from = false;
};


class Importer {
public:
    Importer(const InpFile& inp, const ImportOptions& opt, ImportResult& r)
        : inp_(inp), opt_(opt), r_(r), log_(r, opt.approximate) {}

    // With `release`, the INP file the importer reads (its rows) is
    // emptied once they are read.
    void run(const std::string& source_name, InpFile* release);

private:
    // ---- reasons and notes (import_log.h)
    void refuse(const std::string& section, int line, const std::string& id, const std::string& why) {
        log_.refuse(section, line, id, why);
    }
    bool approximate(const std::string& section, int line, const std::string& id, const std::string& what) {
        return log_.approximate(section, line, id, what);
    }
    void note(const std::string& text) { log_.note(text); }

    // ---- patterns and demands (import_eps.cpp)

    // ---- elements (import.cpp)
    double fixed_grade_of(const Node& n) const;
    bool tank_is_variable(const std::string& node_id) const { return variable_tanks_.count(node_id) > 0; }
    // The junction of INP node `node` (made when it has none yet).
    int junction_of(int node);
    // The pipe that carries the data of the link of that id; -1 for none.
    int pipe_of_link(const std::string& link_id) const;
    int add_junction(const std::string& id, const std::string& kind, double elevation, int node);
    int add_pipe(const Pipe& p) {
        pipes_.push_back(p);
        return int(pipes_.size()) - 1;
    }

    // ---- links (import_links.cpp)
    void build_links();
    void build_link(Link& l);
    bool link_ends(const Link& l, const Fold* f, Pipe& p, int& extra_end, double& extra_grade);
    int feed_prv(const Link& l, const Node& a, const Node& b);
    void build_pump(Link& l, Pipe& p);
    bool pump_points(Link& l, double scale, double head[3], double flow[3],
                     std::vector<std::array<double, 2>>& further);
    // The pump data of link l at `speed` (> 0) into `card`; `quiet` adds no
    // note (the data of a later speed).
    void set_pump_data(const Link& l, double speed, CardPipe& card, bool quiet);
    CardPipe pump_line_at_speed(const CardSet& s, int k, double speed);
    void add_pattern_speeds(Change& c, std::map<std::string, std::string>& status, std::map<int, double>& speed_now);
    bool point_curve(const Link& l, std::vector<std::pair<double, double>> pts, double scale, double head[3],
                     double flow[3], std::vector<std::array<double, 2>>& further);
    void build_valve(const Link& l, const Node& downstream, Pipe& p);
    void build_gpv(const Link& l, Pipe& p);
    void build_tanks();
    void build_tank_at_its_limit(const Node& t, int node);
    Pipe tank_connection(const Node& t, int node, int& junction);
    bool level_watched(const std::string& tank) const;
    void take_tank_pipes();
    void find_folds();
    double short_length() const { return net_.options.si ? 3.0 : 10.0; }
    // The EPS period in hours: the one asked for, else the hydraulic step.
    double eps_period() const { return opt_.period > 0 ? opt_.period : net_.options.hydraulic_step; }
    double short_roughness() const { return net_.options.viscosity > 0 ? 0.1 : 140.0; }
    double widest_at(int node) const;
    void index_links();

    // ---- repairs (import_repairs.cpp)
    void drop_unfed_junctions();
    void tie_components();

    // ---- emitters (import_emitters.cpp)
    void build_emitters();
    double emitter_minor_loss(double coefficient, const Model& units, double& diameter) const;

    // ---- EPS (import_eps.cpp)
    void build_switches();
    void add_switch(const std::string& link, const std::string& node, int line,
                    std::map<std::string, double>& grades);
    void build_change_sets();
    std::set<double> change_times() const;
    std::set<std::string> choose_demand_factor();
    std::vector<int> pipes_of_patterned_reservoirs() const;
    void add_reservoir_grades(Change& c, const std::vector<int>& patterned, std::map<int, double>& grade_now);
    void add_timed_toggles(Change& c, const std::vector<const Control*>& timed,
                           size_t& next_control, std::map<std::string, std::string>& status);

    // ---- numbers, capacities and the card set (import.cpp)
    void number_elements();
    void count_elements();
    void fill_card_set(const std::string& source_name);
    void fill_options(const std::string& source_name);
    void fill_junctions();
    void fill_pipes();
    void fill_eps();
    void fill_map();
    void fill_output_selection();
    int map_number_of(std::size_t node, const std::vector<int>& first_pipe_at) const;

    const InpFile& inp_;
    const ImportOptions& opt_;
    ImportResult& r_;

    ImportLog log_;

    // the INP network
    InpNetwork net_;
    std::vector<std::vector<int>> links_at_;  // node index -> its links, in INP order
    std::vector<double> widest_;              // node index -> widest pipe or valve there
    std::unordered_set<std::string> watched_;                     // nodes a level or pressure control watches

    // the data set being built
    std::vector<Junction> junctions_;
    std::vector<int> junction_of_node_;  // node index -> its junction, -1 for none
    std::vector<Pipe> pipes_;
    std::vector<int> pipe_of_link_;      // link index -> the pipe that carries its own data, -1 for none
    std::unordered_set<std::string> variable_tanks_;          // EPS: tanks with tank records
    std::map<std::string, int> tank_pipe_;          // tank id -> pipe of its tank record
    std::map<std::string, int> tank_junction_;      // tank id -> junction whose grade is its level
    std::vector<CardSwitch> switches_;             // pipe and junction as indices until numbered
    std::vector<Change> changes_;
    std::vector<int> fixed_demands_;   // junction indices
    std::unordered_map<std::string, Fold> folds_;
    std::unordered_set<std::string> folded_pipes_;
    std::unordered_set<std::string> reversed_links_;         // merged pipes that run against their INP link
    bool use_factor_ = false;
};

}  // namespace hydran::inp
