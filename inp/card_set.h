// One data set of card images as the converter builds it, record by record,
// in the units of the data file (flows in the data set's flow unit,
// diameters in inches or millimetres).
#pragma once

#include <array>

#include <string>
#include <utility>
#include <vector>

namespace hydran::inp {

struct CardPipe {
    int type_code = 0;  // 0 open, 1 check valve, 2 closed
    int node1 = 0, node2 = 0;
    double length = 0, diameter = 0, roughness = 0, minor_k = 0;
    double pump_field = 0;  // >0 power, -1 curve (points below)
    double fixed_grade = 0;
    int number = 0;
    // A pump's curve, (head, flow) points: the first three on the pump data
    // record, any further ones (a curve followed from point to point) on
    // the records after it. Empty on every other line, which is most of
    // a large network's lines.
    std::vector<std::array<double, 2>> points = {};
};

struct CardJunction {
    int number = 0;
    double demand = 0, elevation = 0;
};

struct CardPrv {
    int junction = 0, line = 0;
    double grade = 0;
};

// A control valve on a line (its valve record): kind 1 FCV (setting a flow
// in the data set's flow unit), 2 PSV (the grade it holds at the line's
// first node), 3 PBV (a head loss), 4 GPV (its curve, (flow, head loss)
// pairs in order of flow).
constexpr int CARD_VALVE_FCV = 1, CARD_VALVE_PSV = 2, CARD_VALVE_PBV = 3, CARD_VALVE_GPV = 4;
struct CardValve {
    int pipe = 0, kind = 0;
    double setting = 0;
    std::vector<std::array<double, 2>> curve = {};
};

struct CardTank {
    int pipe = 0;
    double max_elevation = 0, min_elevation = 0, diameter = 0;
    // Its volume curve, (water surface grade, volume) in rising grades;
    // empty: the cylinder of its diameter.
    std::vector<std::pair<double, double>> curve;
};

struct CardSwitch {
    int pipe = 0, junction = 0, type = 0;
    double value1 = 0, value2 = 0;
};

// A rule or control of the EPS (network/rule_table.h gives the codes):
// numbers are the card set's, tanks their position among the tank records.
struct CardCondition {
    int joined_by_or = 0, subject = 0, number = 0, relation = 0;
    double value = 0, clock_start = 0;
};

struct CardAction {
    int pipe = 0, code = 0;
    double value = 0;
};

struct CardRule {
    int kind = 0;  // 0 a rule, 1 a control
    double priority = 0;
    std::vector<CardCondition> conditions;
    std::vector<CardAction> then_actions, else_actions;
};

// The records that follow a simulation record: taking effect at `time`.
struct CardChangeSet {
    double time = 0;
    double demand_factor = 1;
    std::vector<std::pair<int, double>> demands;  // junction, new demand
    std::vector<int> lines;                       // pipes to toggle
    std::vector<std::pair<int, double>> grades;   // pipe, new fixed grade
    // Full pipe records: a pump's pipe with new pump data (a new speed) or
    // closed (stopped).
    std::vector<CardPipe> full_pipes;
};

struct CardSet {
    bool eps = false;
    int unit_code = 1;
    int max_trials = 0;
    double accuracy = 0, specific_gravity = 1, viscosity = 0;
    // The control record's echo field: 0 echoes the data in the report, 1
    // leaves the echo out (as a data file of a large network may).
    int echo_level = 0;
    std::string title[3];
    std::vector<CardPrv> prvs;
    std::vector<CardPipe> pipes;
    std::vector<CardJunction> junctions;  // increasing number
    double duration = 0, period = 1;
    // Switches on tank levels act at the moment a level reaches their grade.
    bool switch_timing = false;
    // Junctions that closed lines cut off in a solution are left out of it
    // and listed, and the run goes on, as the peer goes on past them.
    bool cut_off_goes_on = false;
    // The head-loss laws of the INP format (the option record's code).
    bool inp_head_loss = false;
    // Pressure-driven demands (the option record's code and the record
    // that follows it): exponent, minimum and required pressure heads.
    bool pressure_demands = false;
    double pressure_exponent = 0.5, minimum_pressure_head = 0, required_pressure_head = 0;
    // An output selection: the report shows only the pipes with pumps and
    // the pipes and junctions selected.
    bool output_selection = false;
    std::vector<int> selected_pipes, selected_junctions;
    std::vector<CardValve> valves;
    std::vector<CardTank> tanks;
    std::vector<int> fixed_demands;
    std::vector<CardSwitch> switches;
    std::vector<CardRule> rules;
    double rule_step = 0;  // hours; 0: a tenth of the period
    double first_demand_factor = 1;
    std::vector<CardChangeSet> changes;
};

// The fields the records of a set are written with: the card format's (a
// data file), or the ten-column number and count fields of the records an
// import hands to a run in memory (network/card_layouts.h), which no data
// file holds.
enum class RecordFields { CardFormat, Unbounded };

// Why the set cannot be a data file: each count or number past the card
// format's fields, with the limit. Empty when it fits.
std::vector<std::string> card_format_misfits(const CardSet& set);

// True when a pipe record must name a node past the four columns of the
// first node field: the set is then written with wide node fields (a W in
// column 2 of its control record), and only then.
bool needs_wide_nodes(const CardSet& set);

// The card images of the set, one record a line. False with the reason when
// a value does not fit its field.
bool write_card_images(const CardSet& set, std::string& text, std::string& error,
                       RecordFields fields = RecordFields::CardFormat);

}  // namespace hydran::inp
