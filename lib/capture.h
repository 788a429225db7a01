// The results of a run taken from the model after the report of each
// solution: the report's own figures, by the user's elements.
#pragma once

#include <string>
#include <string_view>
#include <array>
#include <cstdint>

#include "hydran/hydran.h"
#include "lib/catalog.h"
#include "network/model.h"

namespace hydran::lib {

class ResultsCapture {
public:
    ResultsCapture(const Catalog& catalog, Results& results);
    // After the report of a solution (Model::solution_watch).
    void take_solution(const Model& m);
    // Every record of the report: the notes among them.
    void take_report_record(std::string_view record);
    // Whether a record written by `layout` to `unit` may be, or tell, a
    // note: of a run that keeps no report, the only records worth making
    // (CardRunOptions::record_selection). The console has none.
    bool needs_record(int unit, const char* layout);

private:
    const Catalog& catalog_;
    Results& results_;
    std::string last_record_;  // the last record that is no note, as written
    // Layouts decided, by their address (a layout is a text that stays
    // where it is for the run): a layout is decided again only when
    // another took its slot since.
    struct LayoutSlot {
        const char* layout = nullptr;
        bool needed = false;
    };
    std::array<LayoutSlot, 256> layout_slots_{};
};

// The steady solution of the fast path, from the model after its report.
void take_steady_solution(const Model& m, const Catalog& catalog, SteadySolution& s);

}  // namespace hydran::lib
