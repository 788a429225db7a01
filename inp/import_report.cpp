// [REPORT]'s Nodes and Links as the report's output selection: a user thins
// the report of a long run of a large network by naming the junctions and
// links to report, as in the INP format. Without either line, or with ALL
// for both, every result is reported, as before. Once either is given, a
// kind it leaves out is reported for none of its elements, as the INP
// format's own solver takes it; pumps are always reported.
#include "inp/import_report.h"

#include <algorithm>
#include <string>
#include <vector>

namespace hydran::inp {

void fill_output_selection(const InpNetwork& net, const DraftSet& draft, CardSet& s, ImportLog& log) {
    if (!net.report_nodes.given && !net.report_links.given) return;
    if (net.report_nodes.all && net.report_links.all) return;  // every result
    s.output_selection = true;
    if (net.report_nodes.all) {
        for (const CardJunction& j : s.junctions) s.selected_junctions.push_back(j.number);
    } else {
        for (const auto& [id, line] : net.report_nodes.ids) {
            auto n = net.node_index.find(id);
            const int j = n == net.node_index.end() ? -1 : draft.junction_of_node[size_t(n->second)];
            if (!junction_kept(draft, j)) {
                log.note("[REPORT] line " + std::to_string(line) + ": node " + id + " is no junction of the data set, not reported");
                continue;
            }
            s.selected_junctions.push_back(draft.junctions[size_t(j)].number);
        }
    }
    if (net.report_links.all) {
        for (const CardPipe& p : s.pipes) s.selected_pipes.push_back(p.number);
    } else {
        for (const auto& [id, line] : net.report_links.ids) {
            auto l = net.link_index.find(id);
            const int p = l == net.link_index.end() ? -1 : draft.pipe_of_link[size_t(l->second)];
            if (!pipe_kept(draft, p)) {
                log.note("[REPORT] line " + std::to_string(line) + ": link " + id + " is no pipe of the data set, not reported");
                continue;
            }
            s.selected_pipes.push_back(draft.pipes[size_t(p)].number);
        }
    }
    for (std::vector<int>* list : {&s.selected_junctions, &s.selected_pipes}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    log.note("[REPORT]: the report shows " + std::to_string(s.selected_junctions.size()) + " junctions and " +
         std::to_string(s.selected_pipes.size()) + " pipes (and every pump)");
}

}  // namespace hydran::inp
