// INP network -> card images, step by step. The INP network is read from
// the file's rows and its controls applied at the start; then each link
// becomes one or more HYDRAN pipes whose ends are junctions or a fixed
// grade end (a draft of the data set), the draft is repaired and given
// its emitters and EPS parts, and numbers are given last, when it is known
// which elements remain; the card set and the map are filled from that.
#include "inp/import.h"

#include <string>
#include <vector>

#include "inp/card_check.h"
#include "inp/import_card_set.h"
#include "inp/import_controls.h"
#include "inp/import_draft.h"
#include "inp/import_emitters.h"
#include "inp/import_eps.h"
#include "inp/import_folds.h"
#include "inp/import_link_index.h"
#include "inp/import_links.h"
#include "inp/import_log.h"
#include "inp/import_map.h"
#include "inp/import_numbering.h"
#include "inp/import_pumps.h"
#include "inp/import_repairs.h"
#include "inp/import_valves.h"
#include "inp/import_sections.h"
#include "inp/import_switches.h"
#include "inp/import_tanks.h"
#include "inp/inp_network.h"
#include "network/card_layouts.h"

namespace hydran::inp {

namespace {

// The network of the file with its controls applied at the time asked
// for (an EPS: its start); false when it cannot be built on.
bool network_at_start(InpNetwork& net, const ImportOptions& opt, ImportLog& log) {
    if (opt.time > MAX_HOURS) log.refuse("", 0, "", "--time " + fmt(opt.time) + " is beyond " + fmt(MAX_HOURS) + " hours");
    if (opt.eps && net.options.duration / net.options.pattern_step > MAX_STEPS)
        log.refuse("TIMES", 0, "", "a duration of " + fmt(net.options.duration) + " h in pattern steps of " +
                                       fmt(net.options.pattern_step) + " h makes more than " + std::to_string(MAX_STEPS) +
                                       " steps");
    if (log.faults()) return false;
    if (!opt.eps && !net.rules.empty())
        log.approximate("RULES", net.rules.front().line, "", "rule-based controls left out at one hour (they act in an EPS)");
    if (!opt.eps && !net.clock_controls.empty())
        log.approximate("CONTROLS", net.clock_controls.front().line, net.clock_controls.front().link,
                        "a control at a clock time acts in an EPS only; left out at one hour");
    if (!opt.eps) apply_controls_at(net, opt.time, log);
    else {
        apply_controls_at_start(net, log);
        if (net.options.duration <= 0) log.refuse("TIMES", 0, "", "the duration is 0: no extended period to simulate");
    }
    for (const Node& n : net.nodes)
        if (!opt.eps && n.kind == NodeKind::Tank && opt.time > 0) {
            log.note("tanks held at their initial levels at hour " + fmt(opt.time));
            break;
        }
    return true;
}

// The import of the network as read. With `release`, the INP file it was
// read from (its rows) is emptied once they are read.
void import_network(const InpFile& inp, const std::string& source_name, const ImportOptions& opt, ImportResult& r,
                    InpFile* release) {
    ImportLog log(r, opt.approximate);
    InpNetwork net = read_inp_network(inp, log);
    // The rows are read: a file handed over goes before the network is built.
    if (release) *release = InpFile{};
    if (!network_at_start(net, opt, log)) return;
    // The hour the data set starts from: an EPS starts at hour 0.
    const double hours = opt.eps ? 0.0 : opt.time;
    set_pattern_speeds_at(net, hours);
    const LinkIndex index = index_links(net);
    DraftSet draft(net);
    build_tanks(net, index, opt.eps, draft, log);
    const Folds folds = find_folds(net, index, log);
    build_links(net, index, folds, hours, draft, log);
    take_tank_pipes(net, index, draft);
    if (log.faults()) return;
    settle_psv_lines(draft, log);
    drop_unfed_junctions(draft, log);
    tie_components(net, draft);
    build_emitters(net, draft, log);
    if (opt.eps) {
        build_switches(net, draft, log);
        build_change_sets(net, draft, log);
    }
    number_elements(draft);
    r.counts = count_elements(draft);
    // Built even when an approximation was refused, so that a card set's
    // own limits can be named with the other reasons.
    r.set_built = true;
    fill_card_set(net, index, draft, opt, source_name, r.set, log);
    // The card set holds the pipes' records now: they go before the map
    // is made, which needs only their numbers.
    const std::vector<int> pipe_numbers = kept_pipe_numbers(draft);
    std::vector<Pipe>().swap(draft.pipes);
    r.map = map_rows(net, draft, pipe_numbers);
}

}  // namespace

void import_inp(const InpFile& inp, const std::string& source_name, const ImportOptions& options,
                ImportResult& result) {
    import_network(inp, source_name, options, result, nullptr);
}

void import_inp(InpFile&& inp, const std::string& source_name, const ImportOptions& options, ImportResult& result) {
    import_network(inp, source_name, options, result, &inp);
}

namespace {

// The records of the set written and read back through the program's input.
void write_and_check(ImportResult& r, std::string& text, RecordFields fields, ReadDataSet* read = nullptr) {
    std::string error;
    if (!write_card_images(r.set, text, error, fields) || !check_card_images(text, r.set, error, fields, read)) {
        r.refusals.push_back(error);
        return;
    }
    if (fields == RecordFields::CardFormat && needs_wide_nodes(r.set))
        r.notes.push_back("junctions numbered past 9999 stand first in pipe records: written with wide node "
                          "fields (W in column 2 of the control record, both nodes of every pipe record in "
                          "five columns)");
}

}  // namespace

void write_imported_card_images(ImportResult& r, std::string& text) {
    if (!r.set_built) return;
    for (std::string& misfit : card_format_misfits(r.set)) r.refusals.push_back(std::move(misfit));
    if (!r.refusals.empty()) return;
    write_and_check(r, text, RecordFields::CardFormat);
}

RecordFields write_imported_records(ImportResult& r, std::string& text, ReadDataSet* read) {
    if (!r.refusals.empty()) return RecordFields::CardFormat;
    const RecordFields fields = card_format_misfits(r.set).empty() ? RecordFields::CardFormat : RecordFields::Unbounded;
    write_and_check(r, text, fields, read);
    return fields;
}

}  // namespace hydran::inp
