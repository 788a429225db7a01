// The page: one self-contained HTML file with the data of every data set
// embedded as JSON and the script and style that draw it.
#pragma once

#include <string>
#include <vector>

#include "view/lineplot_files.h"
#include "view/network_map.h"

namespace hydran::view {

// `title` names the run on the page (the results file's name).
std::string make_page(const LineplotRun& run, const std::vector<NetworkMap>& maps,
                      const std::string& title);

// The embedded script and style (view/page.js, view/page.css).
extern const char* const PAGE_SCRIPT;
extern const char* const PAGE_STYLE;

}  // namespace hydran::view
