// The page: one self-contained HTML file with the data of every data set
// embedded as JSON and the script and style that draw it.
#pragma once

#include <string>
#include <vector>

#include "view/lineplot_files.h"
#include "view/network_map.h"

namespace hydran::view {

// The files a page is drawn from, named as the viewer was given or found
// them; `coords` is empty without a map file. The page is titled by the
// results file's name and says where it came from.
struct PageSources {
    std::string results;
    std::string geometry;
    std::string coords;
};

std::string make_page(const LineplotRun& run, const std::vector<NetworkMap>& maps,
                      const PageSources& sources);

// The page's template, style and script (view/page/, joined by the build).
// The template's markers @TITLE@, @STYLE@, @DATA@ and @SCRIPT@ are where
// the title, the style, the page data and the script go.
extern const char* const PAGE_TEMPLATE;
extern const char* const PAGE_SCRIPT;
extern const char* const PAGE_STYLE;

}  // namespace hydran::view
