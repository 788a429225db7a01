// hydran::Network: loading, the elements by id and index, changes, and the
// two ways of running (the whole run sequence, or the fast path of repeated
// steady solutions).
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>

#include "eps/eps.h"
#include "hydran/hydran.h"
#include "inp/file_names.h"
#include "inp/import.h"
#include "inp/inp_file.h"
#include "lib/capture.h"
#include "lib/catalog.h"
#include "lib/changes.h"
#include "network/tanks.h"
#include "session/card_run.h"
#include "session/report_messages.h"
#include "topology/topology.h"

namespace hydran {

using lib::Catalog;
using lib::ElementList;

namespace {

// A change made through the library, replayed on every fresh reading of
// the card images; a later change of the same value replaces it.
struct Change {
    std::string key;
    // Applies the change; true when the set of closed lines changed.
    std::function<bool(Model&, FileUnits&)> apply;
};

// What the fast path keeps between solutions.
struct FastPath {
    FileUnits io{FileUnits::InMemory{}};
    std::unique_ptr<SolverWork, void (*)(SolverWork*)> work = make_solver_work();
    Model scratch;
    // The solver's ordering was made for the open lines of the base model,
    // and `flows` holds the last solution's flows in the lines open in
    // both: the next solution starts from them, as a toolkit's next
    // hydraulic run starts from its last flows.
    bool ordering_kept = false;
    Table<float> flows;
    // The solver's ordering was made on the first trial of a solution
    // started as loaded, and the matrix of such a first trial has not
    // changed since (only demands did): a solution started as loaded may
    // keep it and still be exactly that of a fresh copy.
    bool ordering_as_loaded = false;
    // The same for solutions started from the reference: the ordering was
    // made on the first trial of such a solution on the reference's lines
    // while no change but demands had been made since the reference.
    bool ordering_from_reference = false;
    SteadySolution solution;
};

// The links of an INP file at each of their two nodes.
lib::LinksAtNodes links_at_nodes(const inp::InpFile& file) {
    lib::LinksAtNodes links;
    for (const char* section : {"PIPES", "PUMPS", "VALVES"})
        for (const inp::InpRow& row : file.rows(section))
            if (row.words.size() >= 3) {
                links[row.words[1]].push_back(row.words[0]);
                links[row.words[2]].push_back(row.words[0]);
            }
    return links;
}

// Where record `n` (from 0) of card images starts: past n line ends, or
// at the end of the text when it has no more.
std::size_t start_of_record(std::string_view cards, long n) {
    std::size_t at = 0;
    for (long k = 0; k < n && at < cards.size(); ++k) {
        const std::size_t end = cards.find('\n', at);
        at = end == std::string_view::npos ? cards.size() : end + 1;
    }
    return at;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw Error("cannot read " + path + ": " + std::strerror(errno));
    return text.str();
}

}  // namespace

struct Network::State {
    std::string cards, name;
    // The cards are an import's records past a card set's fields, read
    // with ten-column number and count fields (network/card_layouts.h).
    bool unbounded_records = false;
    std::vector<std::string> notes;
    Catalog catalog;
    std::vector<Change> changes;
    // Demand windows added so far: each one's change has a key of its own.
    int windows_added = 0;
    // The data set after its topology, every change applied.
    std::unique_ptr<Model> base;
    // The data set as read, before any change and before its topology:
    // a line opened or closed needs a new base, the changes applied again
    // to a copy of it after its topology, without reading the cards
    // again. Shared by the copies of a network (they are never changed).
    std::shared_ptr<const Model> parsed;
    // The card images after the data set's input records (the change sets
    // of its simulations, read as the analysis reaches them), and how many
    // records came before them: found by the first reading of the cards.
    std::size_t later_records_at = 0;
    long input_records = 0;
    // The data set as read after its topology, found once: the loops and
    // equation rows follow from the pipes' ends alone, which no change
    // moves, and the changes read nothing the topology writes, so the
    // changes applied to a copy of it give the base that the topology of
    // the changed data set would.
    std::shared_ptr<const Model> parsed_with_topology;
    // A line opened or closed since the base's topology was found.
    bool topology_stale = false;
    // A change since the last steady solution that alters the matrix of a
    // trial (anything but a demand).
    bool matrix_changed = false;
    // The reference solution's flows, and the lines its data left closed
    // and their types (the pattern its ordering is made for); shared by
    // copies, never changed.
    struct Reference {
        Table<float> flows;
        Table<int32_t> closed, type_code;
    };
    std::shared_ptr<const Reference> reference;
    // A change but of a demand since the reference was kept.
    bool matrix_changed_since_reference = false;
    std::unique_ptr<FastPath> fast;  // not copied: each copy makes its own

    State() = default;
    State(const State& o)
        : cards(o.cards), name(o.name), unbounded_records(o.unbounded_records), notes(o.notes), catalog(o.catalog),
          changes(o.changes), windows_added(o.windows_added),
          base(o.base ? std::make_unique<Model>(*o.base) : nullptr), parsed(o.parsed),
          later_records_at(o.later_records_at), input_records(o.input_records),
          parsed_with_topology(o.parsed_with_topology), topology_stale(o.topology_stale) {}

    // The options of every run of the cards: how their records are read.
    CardRunOptions card_run_options() const {
        CardRunOptions options;
        if (unbounded_records) options.before_input = [](Model& m) { m.unbounded_records = true; };
        return options;
    }

    void replay_changes(Model& m) const {
        FileUnits io{FileUnits::InMemory{}};
        for (const Change& c : changes) c.apply(m, io);
    }

    // The data set read, changed and its topology found.
    std::unique_ptr<Model> prepared_model() {
        CardRunOptions options = card_run_options();
        options.prepare_only = true;
        options.after_input = [this](Model& m) { replay_changes(m); };
        CardRunEnd end = run_card_images(cards, name, options);
        if (!end.good()) throw Error(end.failure_text());
        note_input_records(end.input_records);
        return std::move(end.model);
    }

    // The cards' input records counted by a run that read them: the later
    // records follow.
    void note_input_records(long records) {
        later_records_at = start_of_record(cards, records);
        input_records = records;
    }

    // The data set as read, read on the first call; null when the cards
    // do not read to the end of their input records.
    const Model* parsed_model() {
        if (!parsed) {
            CardRunOptions options = card_run_options();
            options.prepare_only = true;
            options.input_only = true;
            CardRunEnd end = run_card_images(cards, name, options);
            if (!end.good() || !end.model) return nullptr;
            note_input_records(end.input_records);
            parsed = std::move(end.model);
        }
        return parsed.get();
    }

    std::string_view later_records() const { return std::string_view(cards).substr(later_records_at); }

    // A copy of the data set ready for its analysis as a run of the cards
    // would have it after its topology, every change made, without
    // reading the cards again: of the base, made anew from the data set as
    // read after its topology when a line opened or closed since. Null
    // when the data set as read does not make one (the run of the cards
    // then says why).
    std::unique_ptr<Model> ready_model() {
        if (topology_stale) {
            std::unique_ptr<Model> fresh = model_from_parsed();
            if (!fresh) return nullptr;
            take_fresh_base(std::move(fresh));
        }
        return std::make_unique<Model>(*base);
    }

    void take_fresh_base(std::unique_ptr<Model> fresh) {
        base = std::move(fresh);
        topology_stale = false;
        if (fast) fast->ordering_kept = false;
    }

    // The data set as read after its topology; null when the cards do not
    // read to the end of their input records, or the topology stops.
    const Model* parsed_model_with_topology() {
        if (!parsed_with_topology) {
            if (!parsed_model()) return nullptr;
            auto m = std::make_unique<Model>(*parsed);
            try {
                FileUnits io{FileUnits::InMemory{}};
                run_topology_phase(*m, io);
            } catch (const RunEnd&) {
                return nullptr;
            }
            if (m->stop_flag != 0) return nullptr;
            parsed_with_topology = std::move(m);
        }
        return parsed_with_topology.get();
    }

    // The data set read, its topology found and changed, in memory. Null
    // when that does not make a model ready for the trials (a data error,
    // a separation): the whole run then says why.
    std::unique_ptr<Model> model_from_parsed() {
        const Model* with_topology = parsed_model_with_topology();
        if (!with_topology) return nullptr;
        auto m = std::make_unique<Model>(*with_topology);
        try {
            FileUnits io{FileUnits::InMemory{}};
            for (const Change& c : changes) c.apply(*m, io);
        } catch (const RunEnd&) {
            return nullptr;
        }
        if (m->stop_flag != 0) return nullptr;
        return m;
    }

    void refresh_topology() {
        if (!topology_stale) return;
        std::unique_ptr<Model> fresh = model_from_parsed();
        take_fresh_base(fresh ? std::move(fresh) : prepared_model());
    }

    void change(std::string key, std::function<bool(Model&, FileUnits&)> apply) {
        FileUnits io{FileUnits::InMemory{}};
        // The base takes it first: a value the records cannot hold is
        // refused before it is kept.
        if (apply(*base, io)) {
            topology_stale = true;
            if (fast) fast->ordering_kept = false;
        }
        if (key.rfind("demand ", 0) != 0) matrix_changed = matrix_changed_since_reference = true;
        std::erase_if(changes, [&](const Change& c) { return c.key == key; });
        changes.push_back({std::move(key), std::move(apply)});
    }
};

namespace {

int row_by_index(const ElementList& list, int index, const char* kind) {
    if (index < 0 || index >= list.count())
        throw Error(std::string(kind) + " index " + std::to_string(index) + " is out of range (" +
                    std::to_string(list.count()) + " " + kind + "s)");
    return list.rows[std::size_t(index)];
}

int index_by_id(const ElementList& list, std::string_view id, const char* kind) {
    const int index = list.find(id);
    if (index < 0) throw Error("no " + std::string(kind) + " has the id '" + std::string(id) + "'");
    return index;
}

std::string trimmed_title(const Model& m) {
    std::string title(m.title_text, 80);
    return single_blanks(title.substr(title.find_first_not_of(' ') == std::string::npos
                                          ? title.size()
                                          : title.find_first_not_of(' ')));
}

}  // namespace

Network::Network(std::unique_ptr<State> state) : state_(std::move(state)) {}

// A network moved from holds nothing: using it is refused, not undefined.
Network::State& Network::state() const {
    if (!state_) throw Error("this network was moved from: it holds no network");
    return *state_;
}
Network::Network(const Network& other) : state_(std::make_unique<State>(other.state())) {}
Network& Network::operator=(const Network& other) {
    if (this != &other) state_ = std::make_unique<State>(other.state());
    return *this;
}
Network::Network(Network&&) noexcept = default;
Network& Network::operator=(Network&&) noexcept = default;
Network::~Network() = default;

// ---- loading

Network Network::from_card_text(std::string_view text, std::string_view name) {
    auto s = std::make_unique<State>();
    s->cards = std::string(text);
    s->name = std::string(name);
    s->base = s->prepared_model();
    s->catalog = lib::catalog_of_card_set(*s->base);
    return Network(std::move(s));
}

Network Network::from_card_file(const std::string& path) {
    return from_card_text(read_whole_file(path), inp::base_name(path));
}

Network Network::from_inp_text(std::string_view text, std::string_view name, const InpOptions& options) {
    inp::InpFile file;
    inp::read_inp_text(text, file);
    inp::ImportOptions import_options;
    import_options.eps = options.eps;
    import_options.time = options.time;
    import_options.period = options.period;
    import_options.approximate = options.approximate;
    inp::ImportResult imported;
    const std::string source(name);
    inp::import_inp(file, inp::base_name(source), import_options, imported);
    std::string cards;
    // A network past a card set's fields is held as its unbounded records.
    const inp::RecordFields fields = inp::write_imported_records(imported, cards);
    if (!imported.refusals.empty()) {
        std::string why = "cannot run " + source + ":";
        for (const std::string& r : imported.refusals) why += "\n" + r;
        throw Error(why);
    }
    auto s = std::make_unique<State>();
    s->cards = std::move(cards);
    s->name = source;
    s->unbounded_records = fields == inp::RecordFields::Unbounded;
    s->notes = imported.notes;
    s->base = s->prepared_model();
    s->catalog = lib::catalog_of_import(*s->base, imported.map, links_at_nodes(file));
    return Network(std::move(s));
}

Network Network::from_inp_file(const std::string& path, const InpOptions& options) {
    return from_inp_text(read_whole_file(path), path, options);
}

// ---- the network

std::string Network::title() const { return trimmed_title(*state().base); }

std::string Network::flow_unit() const {
    switch (state().base->unit_code) {
    case 0: return "CFS";
    case 1: return "GPM";
    case 2: return "MGD";
    default: return "CMD";
    }
}

std::string Network::pressure_unit() const { return is_si() ? "KG/CM2" : "PSI"; }
bool Network::is_si() const { return state().base->unit_code == 3; }
bool Network::is_eps() const { return state().base->eps_flag > 0; }
std::vector<std::string> Network::load_notes() const { return state().notes; }
std::string Network::card_text() const { return state().cards; }

int Network::junction_count() const { return state().catalog.junctions.count(); }
int Network::pipe_count() const { return state().catalog.pipes.count(); }
int Network::tank_count() const { return state().catalog.tanks.count(); }
int Network::pump_count() const { return state().catalog.pumps.count(); }
int Network::prv_count() const { return state().catalog.prvs.count(); }
int Network::reservoir_count() const { return state().catalog.reservoirs.count(); }

namespace {

std::string id_at(const ElementList& list, int index, const char* kind) {
    row_by_index(list, index, kind);
    return list.ids[std::size_t(index)];
}

}  // namespace

std::string Network::junction_id(int i) const { return id_at(state().catalog.junctions, i, "junction"); }
std::string Network::pipe_id(int i) const { return id_at(state().catalog.pipes, i, "pipe"); }
std::string Network::tank_id(int i) const { return id_at(state().catalog.tanks, i, "tank"); }
std::string Network::pump_id(int i) const { return id_at(state().catalog.pumps, i, "pump"); }
std::string Network::prv_id(int i) const { return id_at(state().catalog.prvs, i, "PRV"); }
std::string Network::reservoir_id(int i) const { return id_at(state().catalog.reservoirs, i, "reservoir"); }
int Network::junction_number(int i) const {
    return state().base->JunctionTable.number[row_by_index(state().catalog.junctions, i, "junction")];
}
int Network::pipe_number(int i) const {
    return state().base->PipeTable.number[row_by_index(state().catalog.pipes, i, "pipe")];
}
bool Network::pipe_reversed(int i) const {
    row_by_index(state().catalog.pipes, i, "pipe");
    return state().catalog.pipe_reversed[std::size_t(i)];
}
std::pair<int, int> Network::pipe_junctions(int i) const {
    const Model& m = *state().base;
    const int p = row_by_index(state().catalog.pipes, i, "pipe");
    // A junction the import added (a tank's own) is not the user's: the
    // pipe ends there at a fixed grade node as far as the user can see.
    auto index_of_node = [&](int node) {
        if (node <= 0 || node >= int(state().catalog.junction_of_row.size())) return -1;
        return state().catalog.junction_of_row[std::size_t(node)];
    };
    std::pair<int, int> ends{index_of_node(m.PipeTable.node1[p]), index_of_node(m.PipeTable.node2[p])};
    if (state().catalog.pipe_reversed[std::size_t(i)]) std::swap(ends.first, ends.second);
    return ends;
}
int Network::junction_index(std::string_view id) const { return index_by_id(state().catalog.junctions, id, "junction"); }
int Network::pipe_index(std::string_view id) const { return index_by_id(state().catalog.pipes, id, "pipe"); }
int Network::tank_index(std::string_view id) const { return index_by_id(state().catalog.tanks, id, "tank"); }
int Network::pump_index(std::string_view id) const { return index_by_id(state().catalog.pumps, id, "pump"); }
int Network::prv_index(std::string_view id) const { return index_by_id(state().catalog.prvs, id, "PRV"); }
int Network::reservoir_index(std::string_view id) const {
    return index_by_id(state().catalog.reservoirs, id, "reservoir");
}

// ---- elements: each value by index, the id forms through the index

#define HYDRAN_BY_ID(type, name, kind)                                                         \
    type Network::name(std::string_view id) const { return name(kind##_index(id)); }           \
    void Network::set_##name(std::string_view id, type value) { set_##name(kind##_index(id), value); }

HYDRAN_BY_ID(double, junction_demand, junction)
HYDRAN_BY_ID(double, junction_elevation, junction)
HYDRAN_BY_ID(PipeStatus, pipe_status, pipe)
HYDRAN_BY_ID(double, pipe_diameter, pipe)
HYDRAN_BY_ID(double, pipe_length, pipe)
HYDRAN_BY_ID(double, pipe_roughness, pipe)
HYDRAN_BY_ID(double, pipe_minor_loss, pipe)
HYDRAN_BY_ID(double, valve_setting, pipe)
HYDRAN_BY_ID(double, prv_setting, prv)
HYDRAN_BY_ID(double, tank_level, tank)
HYDRAN_BY_ID(double, reservoir_grade, reservoir)
#undef HYDRAN_BY_ID

double Network::junction_demand(int i) const {
    const Model& m = *state().base;
    const int j = row_by_index(state().catalog.junctions, i, "junction");
    const float stored = m.JunctionTable.demand[j];
    return stored == 0.0f ? 0.0 : double(-m.flow_factor * stored);
}
void Network::set_junction_demand(int i, double demand) {
    const int j = row_by_index(state().catalog.junctions, i, "junction");
    state().change("demand " + std::to_string(j), [j, demand](Model& m, FileUnits&) {
        lib::change_junction_demand(m, j, demand);
        return false;
    });
}

double Network::junction_elevation(int i) const {
    return state().base->JunctionTable.elevation[row_by_index(state().catalog.junctions, i, "junction")];
}
void Network::set_junction_elevation(int i, double elevation) {
    const int j = row_by_index(state().catalog.junctions, i, "junction");
    state().change("elevation " + std::to_string(j), [j, elevation](Model& m, FileUnits&) {
        lib::change_junction_elevation(m, j, elevation);
        return false;
    });
}

PipeStatus Network::pipe_status(int i) const {
    const int p = row_by_index(state().catalog.pipes, i, "pipe");
    return state().base->PipeTable.closed[p] != 0 ? PipeStatus::Closed : PipeStatus::Open;
}
void Network::set_pipe_status(int i, PipeStatus status) {
    const int p = row_by_index(state().catalog.pipes, i, "pipe");
    state().change("status " + std::to_string(p),
                   [p, status](Model& m, FileUnits&) { return lib::change_pipe_status(m, p, status); });
}

#define HYDRAN_PIPE_VALUE(name, read, change_function)                                      \
    double Network::name(int i) const {                                                     \
        const Model& m = *state().base;                                                     \
        const int p = row_by_index(state().catalog.pipes, i, "pipe");                      \
        return double(read);                                                                \
    }                                                                                       \
    void Network::set_##name(int i, double value) {                                         \
        const int p = row_by_index(state().catalog.pipes, i, "pipe");                      \
        state().change(#name " " + std::to_string(p), [p, value](Model& m, FileUnits&) {       \
            lib::change_function(m, p, value);                                              \
            return false;                                                                   \
        });                                                                                 \
    }

HYDRAN_PIPE_VALUE(pipe_diameter, m.PipeTable.diameter[p] * m.diameter_factor, change_pipe_diameter)
HYDRAN_PIPE_VALUE(pipe_length, m.PipeTable.length[p], change_pipe_length)
HYDRAN_PIPE_VALUE(pipe_roughness, m.PipeTable.roughness[p], change_pipe_roughness)
HYDRAN_PIPE_VALUE(pipe_minor_loss, m.PipeTable.minor_k[p], change_pipe_minor_loss)
HYDRAN_PIPE_VALUE(valve_setting, lib::valve_setting_of(m, p), change_valve_setting)
#undef HYDRAN_PIPE_VALUE

namespace {

// The pipes a fixed grade id stands for: a reservoir's or tank's, or a pipe's.
std::vector<int> fixed_grade_pipes(const Catalog& c, std::string_view id) {
    auto it = c.grade_nodes.find(std::string(id));
    if (it != c.grade_nodes.end()) return it->second;
    const int index = c.pipes.find(id);
    if (index < 0) throw Error("no fixed grade node or pipe has the id '" + std::string(id) + "'");
    return {c.pipes.rows[std::size_t(index)]};
}

}  // namespace

double Network::fixed_grade(std::string_view id) const {
    const int p = fixed_grade_pipes(state().catalog, id).front();
    return state().base->PipeTable.fixed_grade[p];
}
double Network::fixed_grade(int i) const {
    const Model& m = *state().base;
    const int p = row_by_index(state().catalog.pipes, i, "pipe");
    if (m.PipeTable.node1[p] != 0 && m.PipeTable.node2[p] != 0)
        throw Error("pipe " + pipe_id(i) + " has no fixed grade end");
    return m.PipeTable.fixed_grade[p];
}
void Network::set_fixed_grade(std::string_view id, double grade) {
    for (int p : fixed_grade_pipes(state().catalog, id))
        state().change("grade " + std::to_string(p), [p, grade](Model& m, FileUnits&) {
            lib::change_fixed_grade(m, p, grade);
            return false;
        });
}
void Network::set_fixed_grade(int i, double grade) {
    const int p = row_by_index(state().catalog.pipes, i, "pipe");
    state().change("grade " + std::to_string(p), [p, grade](Model& m, FileUnits&) {
        lib::change_fixed_grade(m, p, grade);
        return false;
    });
}

double Network::reservoir_grade(int i) const {
    return state().base->PipeTable.fixed_grade[row_by_index(state().catalog.reservoirs, i, "reservoir")];
}
void Network::set_reservoir_grade(int i, double grade) {
    row_by_index(state().catalog.reservoirs, i, "reservoir");
    // The same changes as set_fixed_grade's, so that the two replace each other.
    for (int p : state().catalog.reservoir_pipes[std::size_t(i)])
        state().change("grade " + std::to_string(p), [p, grade](Model& m, FileUnits&) {
            lib::change_fixed_grade(m, p, grade);
            return false;
        });
}

PumpData Network::pump(std::string_view id) const { return pump(pump_index(id)); }
PumpData Network::pump(int i) const {
    return lib::pump_data(*state().base, row_by_index(state().catalog.pumps, i, "pump"));
}
void Network::set_pump(std::string_view id, const PumpData& data) { set_pump(pump_index(id), data); }
void Network::set_pump(int i, const PumpData& data) {
    const int p = row_by_index(state().catalog.pumps, i, "pump");
    state().change("pump " + std::to_string(p), [p, data](Model& m, FileUnits& io) {
        lib::change_pump(m, io, p, data);
        return false;
    });
}

double Network::prv_setting(int i) const {
    return state().base->PrvTable.grade[row_by_index(state().catalog.prvs, i, "PRV")];
}
void Network::set_prv_setting(int i, double grade) {
    const int k = row_by_index(state().catalog.prvs, i, "PRV");
    state().change("prv " + std::to_string(k), [k, grade](Model& m, FileUnits&) {
        lib::change_prv_setting(m, k, grade);
        return false;
    });
}

double Network::tank_level(int i) const {
    const Model& m = *state().base;
    return m.PipeTable.fixed_grade[tank_pipe(m, row_by_index(state().catalog.tanks, i, "tank"))];
}
void Network::set_tank_level(int i, double level) {
    const int k = row_by_index(state().catalog.tanks, i, "tank");
    state().change("tank " + std::to_string(k),
                   [k, level](Model& m, FileUnits&) { return lib::change_tank_level(m, k, level); });
}

// ---- changes over a time window

void Network::add_demand_window(std::string_view id, double extra, double from, double to) {
    add_demand_window(junction_index(id), extra, from, to);
}

void Network::add_demand_window(int i, double extra, double from, double to) {
    State& s = state();
    const int j = row_by_index(s.catalog.junctions, i, "junction");
    if (!is_eps()) throw Error("a demand over a time window needs an extended period simulation");
    if (!std::isfinite(from) || !std::isfinite(to) || !(from >= 0) || !(to > from))
        throw Error("a time window runs from a time of 0 or later to a later time");
    const float stored = -static_cast<float>(extra / s.base->flow_factor);
    if (!std::isfinite(extra) || !std::isfinite(stored)) throw Error("the demand must be a finite number");
    const Model::DemandWindow window{j, stored, from / 3600.0, to / 3600.0};
    // Each window is a change of its own: windows add up.
    s.change("window " + std::to_string(s.windows_added++),
             [window](Model& m, FileUnits&) {
                 m.demand_windows.push_back(window);
                 return false;
             });
}

void Network::clear_demand_windows() {
    State& s = state();
    std::erase_if(s.changes, [](const Change& c) { return c.key.rfind("window ", 0) == 0; });
    s.base->demand_windows.clear();
    s.matrix_changed = s.matrix_changed_since_reference = true;
}

// ---- running

Results Network::run(const RunOptions& options) const {
    State& s = state();
    Results results;
    // One run with its results captured; its end tells how it went.
    auto captured_run = [&](bool selected, const std::function<CardRunEnd(const CardRunOptions&)>& run_it) {
        results = Results{};
        lib::ResultsCapture capture(s.catalog, results);
        CardRunOptions run = s.card_run_options();
        run.after_input = [&s](Model& m) { s.replay_changes(m); };
        run.solution_watch = [&](const Model& m) { capture.take_solution(m); };
        run.report_watch = [&](std::string_view record) { capture.take_report_record(record); };
        run.keep_report = options.report;
        run.first_solution_only = !options.eps;
        if (selected)
            run.record_selection = [&](int unit, const char* layout) { return capture.needs_record(unit, layout); };
        return run_it(run);
    };
    // A run without its report starts from the data set ready for its
    // analysis (the cards read once, the topology found once, the changes
    // made on a copy) and makes of the report only the records its notes
    // are taken from: a repeated run then costs its solutions alone. The
    // report's data echo comes from reading the records, so a run that
    // keeps its report reads the cards; so does a run from the data set
    // ready that does not end well, whose messages are then the cards'
    // own (that run makes every record).
    std::unique_ptr<Model> prepared = options.report ? nullptr : s.ready_model();
    const bool from_prepared = prepared != nullptr;
    CardRunEnd end;
    if (from_prepared)
        end = captured_run(true, [&](const CardRunOptions& run) {
            return run_prepared_data_set(std::move(prepared), s.later_records(), s.input_records, s.name, run);
        });
    if (!from_prepared || !end.good())
        end = captured_run(false, [&s](const CardRunOptions& run) { return run_card_images(s.cards, s.name, run); });
    if (!end.good()) throw Error(end.failure_text());
    results.report = std::move(end.report);
    for (Note& note : results.notes) {
        if (results.times.empty()) break;
        if (note.solution >= results.times.size()) note.solution = results.times.size() - 1;
        note.time = results.times[note.solution];
    }
    return results;
}

namespace {

bool same_lines(const Model& m, const Table<int32_t>& closed, const Table<int32_t>& type_code) {
    const auto& p = m.PipeTable;
    return std::equal(p.closed.begin(), p.closed.end(), closed.begin(), closed.end()) &&
           std::equal(p.type_code.begin(), p.type_code.end(), type_code.begin(), type_code.end());
}

}  // namespace

const SteadySolution& Network::solve_steady(SteadyStart start_from) {
    State& s = state();
    if (start_from == SteadyStart::FromReference && !s.reference) keep_reference();
    s.refresh_topology();
    if (!s.fast) s.fast = std::make_unique<FastPath>();
    FastPath& f = *s.fast;
    const bool as_loaded = start_from == SteadyStart::AsLoaded;
    const bool from_reference = start_from == SteadyStart::FromReference;
    if (s.matrix_changed) f.ordering_as_loaded = false;
    s.matrix_changed = false;
    // The solution started from the reference keeps an ordering only when
    // the one it would make on its first trial is the same: the lines of
    // the reference, no change but demands since, and an ordering made
    // that way.
    const bool on_reference_lines = from_reference && !s.matrix_changed_since_reference &&
                                    same_lines(*s.base, s.reference->closed, s.reference->type_code);
    const bool keep = f.ordering_kept && (as_loaded         ? f.ordering_as_loaded
                                          : from_reference ? on_reference_lines && f.ordering_from_reference
                                                           : true);
    f.scratch = *s.base;
    f.scratch.topology_changed = keep ? 0 : 1;
    if (from_reference) {
        // Lines open in the reference and now start from its flows; the
        // others as loaded.
        auto& flow = f.scratch.PipeTable.flow;
        const auto& now_closed = s.base->PipeTable.closed;
        for (int p = 1; p <= s.base->pipe_count; ++p)
            if (now_closed[p] == 0 && s.reference->closed[p] == 0) flow[p] = s.reference->flows[p];
    } else if (keep && !as_loaded) {
        f.scratch.PipeTable.flow = f.flows;
    }
    const long analyses_before = solver_tally(*f.work).analyses;
    try {
        solve_first_solution_for_tables(f.scratch, f.io, *f.work);
    } catch (const RunEnd&) {
        f.ordering_kept = false;
        // The fast path writes no report; the run that writes one says why.
        run(RunOptions{});
        throw Error("the solution failed");
    } catch (const MemoryShortage& shortage) {
        f.ordering_kept = false;
        throw Error(std::string("not enough memory for the ") + shortage.what);
    }
    // The next solution keeps this one's ordering when it was made for
    // the lines the base leaves open.
    const auto& now = f.scratch.PipeTable;
    const auto& start = s.base->PipeTable;
    f.ordering_kept = f.scratch.topology_changed == 0 &&
                      std::equal(now.closed.begin(), now.closed.end(), start.closed.begin(), start.closed.end()) &&
                      std::equal(now.type_code.begin(), now.type_code.end(), start.type_code.begin(),
                                 start.type_code.end());
    // A solution that analysed on its first trial alone (or kept the
    // ordering it was given) leaves an ordering made from its start.
    const long analyses = solver_tally(*f.work).analyses - analyses_before;
    const bool made_from_start = keep ? analyses == 0 : analyses == 1;
    f.ordering_as_loaded = f.ordering_kept && as_loaded && made_from_start;
    f.ordering_from_reference = f.ordering_kept && on_reference_lines && made_from_start;
    if (f.ordering_kept) {
        f.flows = start.flow;
        for (int p = 1; p <= s.base->pipe_count; ++p)
            if (now.closed[p] == 0) f.flows[p] = now.flow[p];
    }
    lib::take_steady_solution(f.scratch, s.catalog, f.solution);
    return f.solution;
}

void Network::set_cut_off_left_out(bool left_out) {
    state_->change("cut-off", [left_out](Model& m, FileUnits&) {
        m.cut_off_goes_on = left_out ? 1 : 0;
        return false;
    });
}

const SteadySolution& Network::keep_reference() {
    State& s = state();
    const SteadySolution& solution = solve_steady(SteadyStart::AsLoaded);
    auto reference = std::make_shared<State::Reference>();
    reference->flows = s.fast->scratch.PipeTable.flow;
    reference->closed = s.base->PipeTable.closed;
    reference->type_code = s.base->PipeTable.type_code;
    s.reference = std::move(reference);
    s.matrix_changed_since_reference = false;
    s.fast->ordering_from_reference = false;
    return solution;
}

}  // namespace hydran
