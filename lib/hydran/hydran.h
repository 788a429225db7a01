// HYDRAN as a library: a network loaded from a card-image data set or an
// INP file, read and changed in memory, solved steady or as an extended
// period simulation, with every solution handed back as numbers.
//
// The library keeps no global or static state, installs no signal handler,
// never ends the process and reads or writes no file but those its caller
// names: a Network owns everything a run needs. A Network is a value:
// copies are independent, and two Networks may be used in two threads at
// once (one Network is not to be shared between threads while it runs).
//
// Units. Every number is in the units of the network's data set, as its
// report prints them:
//   - US data sets (flow in CFS, GPM or MGD): lengths, elevations, grades,
//     heads and tank levels in feet, diameters in inches, pressures in psi
//     (gauge), velocities in feet per second;
//   - SI data sets (flow in CMD, cubic metres a day): lengths, elevations,
//     grades, heads and tank levels in metres, diameters in millimetres,
//     pressures in kg/cm^2, velocities in metres per second.
// Network::flow_unit() and Network::pressure_unit() name them. Times are in
// seconds from the start of the run.
//
// Elements. A network has junctions and pipes; a pipe may carry a pump, a
// check valve or a PRV, may be closed, and a pipe with one end at a point
// of known grade (a reservoir or a tank) holds that fixed grade. Tanks of
// an EPS are fixed grade pipes whose grade follows the tank's level.
// Every element has an id: the INP id for a network loaded from an INP
// file, its number written in decimal ("12") for a card set. Elements are
// also addressed by index, 0 .. count-1, in the order of the data set.
// Elements the INP import adds only to represent the network in card
// images (a tank's own junction and its zero-length pipe, closed ties
// between parts) are not the user's: no id names them, and no result
// lists them.
//
// Errors come back as hydran::Error, whose message is the one the report
// (or the program's console) would give.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hydran {

// A failure of loading, changing or running a network. what() is the
// message the report would print (several lines when the report gave
// several, joined by '\n').
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a network is loaded from an INP file as.
struct InpOptions {
    // An extended period simulation from time 0 (true), or the network at
    // one time as a regular steady run (false).
    bool eps = false;
    // Hours: the time of the steady run (eps false).
    double time = 0;
    // Hours: the EPS period; 0 takes the INP file's hydraulic step.
    double period = 0;
    // Make (and list in notes) the approximations the import knows of,
    // instead of refusing a network that needs one.
    bool approximate = false;
};

// How a network is run.
struct RunOptions {
    // true: the whole analysis the data set asks for (its EPS periods, or
    // its series of regular simulations with their change records);
    // false: the first solution only (for an EPS, the state at time 0).
    bool eps = false;
    // Keep the printed report (Results::report); it costs as much time as
    // the solution on small networks, so it is made only when asked for.
    bool report = false;
};

// The state of a pipe in one solution.
enum class PipeState : int {
    Open = 0,
    Closed = 1,        // closed by its data, a change or a switch
    CheckValveShut = 2,  // a check valve (or a curve pump's) holding back flow
    PrvActive = 3,     // a PRV line reducing the pressure to its setting
    PrvOpen = 4,       // a PRV line wide open (upstream grade below the setting)
    PrvShut = 5,       // a PRV line shut (flow would reverse)
    FcvActive = 6,     // an FCV holding its flow at its setting
    FcvOpen = 7,       // an FCV wide open (the grades drive less than its setting through it, or it alone feeds a part)
};

// Values by time and element: value(t, i) for solution t and element i,
// stored row by row (one row of `columns` values per solution).
struct Series {
    std::size_t rows = 0, columns = 0;
    std::vector<double> values;
    double at(std::size_t t, std::size_t i) const { return values[t * columns + i]; }
};

// A line of the report that is worth knowing without reading the report:
// a pump working beyond its curve, a PRV message, a switch that acted, a
// tank that filled or emptied, a solution that did not converge.
struct Note {
    std::size_t solution = 0;  // index into Results::times
    double time = 0;           // seconds
    std::string text;          // the report's line, blanks trimmed
};

// Every solution of a run, in memory.
struct Results {
    // Seconds from the start, one per solution (a time is repeated when a
    // switch acted and the same moment was solved again).
    std::vector<double> times;
    // For a run of regular simulations: the simulation of each solution, 1..
    std::vector<int> simulations;
    // Trials of each solution, and whether it reached the accuracy limit.
    std::vector<int> trials;
    std::vector<bool> converged;

    // By pipe (Network::pipe_count columns): flow (signed, from the first
    // node to the second; 0 for a closed line), mean velocity (signed as
    // the flow), friction head loss (signed as the flow; the report's HEAD
    // LOSS column, without the minor loss and the pump head), state.
    Series pipe_flow, pipe_velocity, pipe_headloss;
    std::vector<std::vector<PipeState>> pipe_state;
    // By pipe: the minor loss (K v^2/2g, signed as the flow; the report's
    // MINOR LOSS column).
    Series pipe_minor_loss;
    // By junction (Network::junction_count columns): hydraulic grade,
    // pressure, demand (as supplied: 0 at a junction cut off by closed
    // lines, whose grade and pressure are NaN, since it has none).
    Series junction_head, junction_pressure, junction_demand;
    // By tank (Network::tank_count columns): water surface elevation (a
    // grade) at each solution.
    Series tank_level;
    // By pump (Network::pump_count columns): the head the pump adds.
    Series pump_head;

    std::vector<Note> notes;
    // The printed report, when RunOptions::report asked for it.
    std::string report;
};

// The light result of Network::solve_steady: one steady solution.
struct SteadySolution {
    std::vector<double> junction_head, junction_pressure, junction_demand;  // by junction
    std::vector<double> pipe_flow;                                          // by pipe
    int trials = 0;
    bool converged = false;
};

// A pump's data as its record gives it: a useful power, or three points
// of its curve (head at flows 0 < q1 < q2, head0 the shut-off head).
struct PumpData {
    double power = 0;  // > 0: a power pump (horsepower, or kW for SI)
    double head[3] = {0, 0, 0};
    double flow[3] = {0, 0, 0};  // flow[0] is 0
};

enum class PipeStatus : int { Open = 0, Closed = 1 };

// Where Network::solve_steady starts its trials.
enum class SteadyStart : int {
    // From the last solution's flows (as a toolkit's next hydraulic run
    // starts from its last flows): the fewest trials for a small change.
    FromLast = 0,
    // From the flows a freshly loaded network starts from, so that the
    // solution is exactly that of a fresh copy of the network with the same
    // changes, whatever was solved before (a sweep's rows do not depend on
    // the order or the threads they were solved in). The solver's ordering
    // is still kept while only demands changed and no line opened or closed.
    AsLoaded = 1,
    // From the flows of the reference solution (Network::keep_reference;
    // one is taken as loaded when none was kept): as fast as FromLast for
    // a change near the reference, and as repeatable as AsLoaded — the
    // solution depends only on the reference and the changes made since,
    // not on what was solved in between.
    FromReference = 2,
};

class Network {
public:
    // ---- loading (each throws Error with the report's or reader's message)
    // The first data set of a card-image data file.
    static Network from_card_file(const std::string& path);
    // The first data set of card images held in memory (`name` is used in
    // messages).
    static Network from_card_text(std::string_view text, std::string_view name = "cards");
    // An INP network, imported as hydran-convert imports it.
    static Network from_inp_file(const std::string& path, const InpOptions& options = {});
    static Network from_inp_text(std::string_view text, std::string_view name = "network.inp",
                                 const InpOptions& options = {});

    Network(const Network&);
    Network& operator=(const Network&);
    Network(Network&&) noexcept;
    Network& operator=(Network&&) noexcept;
    ~Network();

    // ---- the network
    std::string title() const;           // the first title line
    std::string flow_unit() const;       // "CFS", "GPM", "MGD" or "CMD"
    std::string pressure_unit() const;   // "PSI" or "KG/CM2"
    bool is_si() const;
    bool is_eps() const;                 // the data set is an EPS
    // The import's notes (INP loads): what was approximated or left out.
    std::vector<std::string> load_notes() const;
    // The card images the network was loaded as (for an INP network, those
    // of its import; past 99,999 pipes or junctions, which no card set
    // holds, its records with ten-column number and count fields); the
    // changes made since are not in them.
    std::string card_text() const;

    int junction_count() const;
    int pipe_count() const;
    int tank_count() const;
    int pump_count() const;
    int prv_count() const;
    // Reservoirs: the fixed grades that are neither a tank nor a PRV's, an
    // INP file's reservoirs (a steady import's tanks are tanks, not these),
    // or a card set's pipes with an end at a point of known grade, each
    // its own fixed grade node (id: the pipe's number).
    int reservoir_count() const;
    std::string junction_id(int index) const;
    std::string pipe_id(int index) const;
    std::string tank_id(int index) const;  // the tank (INP) or its pipe (card set)
    std::string pump_id(int index) const;  // the pump (INP) or its pipe (card set)
    std::string prv_id(int index) const;   // the valve (INP) or its pipe (card set)
    std::string reservoir_id(int index) const;  // the reservoir (INP) or its pipe (card set)
    // The number the report gives a junction or pipe (its card number),
    // and whether a pipe of the card set runs against its INP link (the
    // library gives flows, velocities and head losses in the INP link's
    // direction, so the report shows them with the other sign).
    int junction_number(int index) const;
    int pipe_number(int index) const;
    bool pipe_reversed(int index) const;
    // The junctions at the two ends of a pipe (its first node, then its
    // second), by index; -1 for an end at a fixed grade node.
    std::pair<int, int> pipe_junctions(int index) const;
    // Index of an id; Error when no such element.
    int junction_index(std::string_view id) const;
    int pipe_index(std::string_view id) const;
    int tank_index(std::string_view id) const;
    int pump_index(std::string_view id) const;
    int prv_index(std::string_view id) const;
    int reservoir_index(std::string_view id) const;

    // ---- reading and changing elements (by id or index; Error when none)
    double junction_demand(std::string_view id) const;
    double junction_demand(int index) const;
    void set_junction_demand(std::string_view id, double demand);
    void set_junction_demand(int index, double demand);
    double junction_elevation(std::string_view id) const;
    double junction_elevation(int index) const;
    void set_junction_elevation(std::string_view id, double elevation);
    void set_junction_elevation(int index, double elevation);

    PipeStatus pipe_status(std::string_view id) const;
    PipeStatus pipe_status(int index) const;
    void set_pipe_status(std::string_view id, PipeStatus status);
    void set_pipe_status(int index, PipeStatus status);
    double pipe_diameter(std::string_view id) const;
    double pipe_diameter(int index) const;
    void set_pipe_diameter(std::string_view id, double diameter);
    void set_pipe_diameter(int index, double diameter);
    double pipe_length(std::string_view id) const;
    double pipe_length(int index) const;
    void set_pipe_length(std::string_view id, double length);
    void set_pipe_length(int index, double length);
    // Hazen-Williams C, or the Darcy-Weisbach roughness height.
    double pipe_roughness(std::string_view id) const;
    double pipe_roughness(int index) const;
    void set_pipe_roughness(std::string_view id, double roughness);
    void set_pipe_roughness(int index, double roughness);
    // Minor loss coefficient K (head loss K v^2/2g).
    double pipe_minor_loss(std::string_view id) const;
    double pipe_minor_loss(int index) const;
    void set_pipe_minor_loss(std::string_view id, double k);
    void set_pipe_minor_loss(int index, double k);
    // The fixed grade of a pipe with an end at a point of known grade
    // (by pipe id or index; for an INP network also by reservoir id).
    double fixed_grade(std::string_view id) const;
    double fixed_grade(int pipe_index) const;
    void set_fixed_grade(std::string_view id, double grade);
    void set_fixed_grade(int pipe_index, double grade);

    // A reservoir's grade (its head; the same as fixed_grade of its id and
    // of every pipe that joins it, which it sets).
    double reservoir_grade(std::string_view id) const;
    double reservoir_grade(int index) const;
    void set_reservoir_grade(std::string_view id, double grade);
    void set_reservoir_grade(int index, double grade);

    PumpData pump(std::string_view id) const;
    PumpData pump(int index) const;
    void set_pump(std::string_view id, const PumpData& data);
    void set_pump(int index, const PumpData& data);
    // The setting of a pipe's control valve (a valve record's): an FCV's
    // flow, a PSV's grade, a PBV's head loss; Error for a pipe without one
    // or with a GPV.
    double valve_setting(std::string_view pipe_id) const;
    double valve_setting(int pipe_index) const;
    void set_valve_setting(std::string_view pipe_id, double value);
    void set_valve_setting(int pipe_index, double value);
    // A PRV's setting, as a grade.
    double prv_setting(std::string_view id) const;
    double prv_setting(int index) const;
    void set_prv_setting(std::string_view id, double grade);
    void set_prv_setting(int index, double grade);
    // A tank's level at the start, as a water surface elevation.
    double tank_level(std::string_view id) const;
    double tank_level(int index) const;
    void set_tank_level(std::string_view id, double level);
    void set_tank_level(int index, double level);

    // ---- changes over a time window of an EPS
    // The junction draws `extra` more (flow unit) in every solution of the
    // EPS from `from` up to, not including, `to` (seconds), as a change set
    // at `from` that raises its demand and one at `to` that puts it back
    // would: the steps of the run end at both times, and a solution at
    // `from` already draws it. It adds to whatever the data set's own
    // demands and change sets give the junction then; windows add up. Error
    // (and nothing changed) when the data set is no EPS, for times not
    // 0 <= from < to, or an extra that is not a finite number.
    void add_demand_window(std::string_view id, double extra, double from, double to);
    void add_demand_window(int index, double extra, double from, double to);
    // Removes every demand window.
    void clear_demand_windows();

    // Junctions that closed lines cut off from every fixed grade node: left
    // out of the solution, their demands not supplied and their grades and
    // pressures NaN, while the rest is solved and the run goes on (true);
    // or the run ends on the separation with the report's message (false).
    // A card set's EPS record chooses (false when blank); an INP network
    // loaded as an EPS chooses true. Applies to run() and solve_steady().
    void set_cut_off_left_out(bool left_out);

    // ---- running
    // A whole run through the program's own run sequence, in memory: the
    // results equal the report's numbers. Error when the data set is
    // refused or the run ends on an error (with the report's message).
    Results run(const RunOptions& options = {}) const;
    // The fast path for repeated steady solutions: solves the network at
    // time 0 as it stands, reusing the parsed network, its topology and
    // loops (while no pipe opened or closed) and the solver's ordering from
    // the last call. The reference stays valid until the next call on this
    // Network. Error as for run().
    const SteadySolution& solve_steady(SteadyStart start = SteadyStart::FromLast);
    // Solves the network as it stands (started as loaded) and keeps that
    // solution as the reference later solutions FromReference start from;
    // copies of the network share it. Error as for run().
    const SteadySolution& keep_reference();

private:
    struct State;
    explicit Network(std::unique_ptr<State> state);
    State& state() const;
    std::unique_ptr<State> state_;
};

}  // namespace hydran
