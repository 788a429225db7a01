// [RULES] into the network's rules: each RULE with its IF, AND and OR
// conditions, its THEN and ELSE actions and its PRIORITY, as written; the
// rule step and the starting clock time are read with the other times of
// [TIMES]. What the clauses name is looked at when the rules are built
// (import_rules.cpp).
#include "inp/inp_rules.h"

#include <cmath>

namespace hydran::inp {

namespace {

enum class Part { None, Conditions, Then, Else, Done };

// The rule being read, or a refusal for a row outside any rule.
struct RuleReader {
    InpNetwork& net;
    ImportLog& log;
    Part part = Part::None;
    bool faulty = false;  // the rule being read was refused: its rows are passed over

    void refuse(const InpRow& row, const std::string& why) {
        log.refuse("RULES", row.line, part == Part::None ? "" : net.rules.back().id, why);
        faulty = true;
    }

    // A rule ends at the next RULE or at the end of the section; one
    // refused is not built.
    void finish() {
        if (part == Part::None) return;
        if (faulty) {
            net.rules.pop_back();
        } else if (part == Part::Conditions) {
            log.refuse("RULES", net.rules.back().line, net.rules.back().id, "the rule has no THEN clause");
            net.rules.pop_back();
        }
    }

    void start(const InpRow& row) {
        finish();
        faulty = false;
        if (row.words.size() < 2) {
            part = Part::None;
            log.refuse("RULES", row.line, "", "RULE without an id");
            faulty = true;
            return;
        }
        net.rules.push_back({row.words[1], row.line, {}, {}, {}, 0});
        part = Part::Conditions;
    }

    void clause(const InpRow& row, const std::string& key) {
        RuleClause c;
        c.line = row.line;
        c.joined_by_or = key == "OR";
        for (std::size_t k = 1; k < row.words.size(); ++k) c.words.push_back(row.words[k]);
        InpRule& rule = net.rules.back();
        if (c.words.empty()) return refuse(row, key + " with nothing after it");
        const bool first_condition = rule.conditions.empty();
        if (key == "IF") {
            if (!first_condition || part != Part::Conditions) return refuse(row, "a second IF in one rule");
            rule.conditions.push_back(c);
        } else if (key == "THEN") {
            if (part != Part::Conditions || first_condition) return refuse(row, "THEN without an IF before it");
            part = Part::Then;
            rule.then_actions.push_back(c);
        } else if (key == "ELSE") {
            if (part != Part::Then) return refuse(row, "ELSE without a THEN before it");
            part = Part::Else;
            rule.else_actions.push_back(c);
        } else if (part == Part::Conditions) {
            if (first_condition) return refuse(row, key + " before the IF");
            rule.conditions.push_back(c);
        } else if (key == "OR") {
            return refuse(row, "OR joins conditions, not actions");
        } else if (part == Part::Then) {
            rule.then_actions.push_back(c);
        } else if (part == Part::Else) {
            rule.else_actions.push_back(c);
        } else {
            refuse(row, "AND after the PRIORITY");
        }
    }

    void priority(const InpRow& row) {
        double v = 0;
        if (part != Part::Then && part != Part::Else) return refuse(row, "PRIORITY before the THEN clause");
        if (row.words.size() < 2 || !parse_number(row.words[1], v) || !std::isfinite(v))
            return refuse(row, "PRIORITY needs a number");
        net.rules.back().priority = v;
        part = Part::Done;
    }

    void row(const InpRow& row) {
        const std::string key = upper(row.words[0]);
        if (key == "RULE") return start(row);
        if (part == Part::None) {
            if (!faulty) log.refuse("RULES", row.line, "", key + " outside a rule (a rule begins with RULE id)");
            return;
        }
        if (faulty) return;
        if (key == "PRIORITY") return priority(row);
        if (key == "IF" || key == "AND" || key == "OR" || key == "THEN" || key == "ELSE") return clause(row, key);
        refuse(row, "'" + row.words[0] + "' is no clause of a rule (IF, AND, OR, THEN, ELSE, PRIORITY)");
    }
};

}  // namespace

void read_rules(const InpFile& inp, InpNetwork& net, ImportLog& log) {
    RuleReader reader{net, log};
    for (const InpRow& r : inp.rows("RULES"))
        if (!r.words.empty()) reader.row(r);
    reader.finish();
}

}  // namespace hydran::inp
