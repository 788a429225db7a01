// [REPORT]'s Nodes and Links as the report's output selection: a user thins
// the report of a long run of a large network by naming the junctions and
// links to report, as in the INP format. Without either line, or with ALL
// for both, every result is reported, as before. Once either is given, a
// kind it leaves out is reported for none of its elements, as the INP
// format's own solver takes it; pumps are always reported.
#include <algorithm>

#include "inp/import_steps.h"

namespace hydran::inp {

void Importer::fill_output_selection() {
    if (!net_.report_nodes.given && !net_.report_links.given) return;
    if (net_.report_nodes.all && net_.report_links.all) return;  // every result
    CardSet& s = r_.set;
    s.output_selection = true;
    if (net_.report_nodes.all) {
        for (const CardJunction& j : s.junctions) s.selected_junctions.push_back(j.number);
    } else {
        for (const auto& [id, line] : net_.report_nodes.ids) {
            auto n = net_.node_index.find(id);
            const int j = n == net_.node_index.end() ? -1 : junction_of_node_[size_t(n->second)];
            if (j < 0 || junctions_[size_t(j)].dropped) {
                note("[REPORT] line " + std::to_string(line) + ": node " + id + " is no junction of the data set, not reported");
                continue;
            }
            s.selected_junctions.push_back(junctions_[size_t(j)].number);
        }
    }
    if (net_.report_links.all) {
        for (const CardPipe& p : s.pipes) s.selected_pipes.push_back(p.number);
    } else {
        for (const auto& [id, line] : net_.report_links.ids) {
            auto l = net_.link_index.find(id);
            const int p = l == net_.link_index.end() ? -1 : pipe_of_link_[size_t(l->second)];
            if (p < 0 || pipes_[size_t(p)].dropped) {
                note("[REPORT] line " + std::to_string(line) + ": link " + id + " is no pipe of the data set, not reported");
                continue;
            }
            s.selected_pipes.push_back(pipes_[size_t(p)].number);
        }
    }
    for (std::vector<int>* list : {&s.selected_junctions, &s.selected_pipes}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    note("[REPORT]: the report shows " + std::to_string(s.selected_junctions.size()) + " junctions and " +
         std::to_string(s.selected_pipes.size()) + " pipes (and every pump)");
}

}  // namespace hydran::inp
