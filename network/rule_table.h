// Rules of an extended period simulation: conditions on the state of the
// network and the actions they take on its lines, as the rule records of
// a data set give them (after the switch records). Two kinds: rules
// proper, looked at every rule step within a period, and controls, looked
// at at every solution and at the moment a tank's level reaches their
// value. Both act on the next solution.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace hydran {

// What a condition looks at (the subject code of its record).
enum RuleSubject : int32_t {
    RULE_JUNCTION_GRADE = 1,  // grade of a junction (number: the junction)
    RULE_TANK_LEVEL = 2,      // water surface of a tank (number: its tank record)
    RULE_PIPE_FLOW = 3,       // flow of a pipe, flow units, from its first node
    RULE_PIPE_STATUS = 4,     // 1 open, 0 closed
    RULE_PIPE_SETTING = 5,    // a pump's speed (to its data), a PRV's grade
    RULE_TIME = 6,            // hours from the start
    RULE_CLOCK_TIME = 7,      // hours of the day (second value: the clock at the start)
    RULE_JUNCTION_DEMAND = 8, // a junction's demand, flow units, a withdrawal positive
    RULE_SYSTEM_DEMAND = 9,   // the sum of the junctions' demands, flow units
    RULE_FIXED_GRADE = 10,    // the grade of a pipe's fixed grade node (a reservoir's head)
    RULE_TANK_FILL_TIME = 11,   // hours until a filling tank is full (number: its tank record)
    RULE_TANK_DRAIN_TIME = 12,  // hours until a draining tank is empty
};

// How a condition compares (its relation code).
enum RuleRelation : int32_t {
    RULE_EQUAL = 1,
    RULE_NOT_EQUAL = 2,
    RULE_BELOW = 3,
    RULE_ABOVE = 4,
    RULE_AT_MOST = 5,
    RULE_AT_LEAST = 6,
};

// What an action does (its action code).
enum RuleActionCode : int32_t {
    RULE_OPEN = 1,     // opens the line (a pump at the speed of the value, when given)
    RULE_CLOSE = 2,    // closes the line
    RULE_SETTING = 3,  // a pump's speed (0 stops it), a PRV's grade
    // Opens a closed PRV or PSV fully, its open line standing for it
    // (network/open_lines.h) until a rule closes it or gives it a setting;
    // where it has none, as RULE_OPEN. A valve that is not closed is left
    // as it is, as the INP format's OPEN status leaves it.
    RULE_OPEN_FULLY = 4,
    // Leaves the line as it is: the INP format's ACTIVE status, which the
    // peer's rules take (it wins over actions of lower priority) but never
    // act on.
    RULE_KEEP = 5,
    // Sets the line's minor loss coefficient (a TCV's setting, as its
    // line holds it), opening the line where a rule closed it.
    RULE_MINOR_LOSS = 6,
};

// A rule proper or a control.
enum RuleKind : int32_t {
    RULE_AT_RULE_STEPS = 0,
    RULE_CONTROL = 1,
};

struct RuleCondition {
    int32_t joined_by_or = 0;  // 0: AND (the first: IF), 1: OR
    int32_t subject = 0, number = 0, relation = 0;
    float value = 0, clock_start = 0;
};

struct RuleAction {
    int32_t pipe = 0;  // pipe number
    int32_t code = 0;
    float value = 0;
};

struct Rule {
    int32_t kind = RULE_AT_RULE_STEPS;
    float priority = 0;
    std::vector<RuleCondition> conditions;
    std::vector<RuleAction> then_actions, else_actions;
};

// The speed state of a pump that rules act on: the data it was read with
// (its speed 1) and the speed it runs at.
struct RulePumpState {
    int32_t pipe = 0;  // internal pipe index
    float speed = 1;
    float power = 0;   // a power pump's power as read; 0 for a curve pump
    float points[6] = {};  // h1, q1, h2, q2, h3, q3 as read
    std::vector<float> further;  // head, flow pairs beyond the third point
};

// An action decided at a rule moment, taken at the next solution.
struct PendingAction {
    int32_t rule = 0;  // rule record position, 1 up
    int32_t pipe = 0;  // internal pipe index
    int32_t code = 0;
    float value = 0;
};

struct RuleTableT {
    std::vector<Rule> rules;
    // Hours between rule moments; 0 until the EPS record is read (then a
    // tenth of the period when the record leaves it blank).
    float rule_step = 0;
    // The state the actions leave (kept for the data set's run).
    std::vector<RulePumpState> pumps;
    std::vector<std::pair<int32_t, int32_t>> open_type;  // pipe index, type code when opened
    std::vector<PendingAction> pending;
    // Steps of the current period that a rule or control ended.
    int32_t moments = 0;
    bool empty() const { return rules.empty(); }
};

}  // namespace hydran
