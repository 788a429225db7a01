// hydran-view's command line: from the two LINEPLOT files (and a map file)
// to the page.
#pragma once

#include <cstdio>
#include <string>

namespace hydran::view {

struct ViewOptions {
    std::string results;
    std::string geometry;  // default: GEOMETRY beside the results file
    std::string coords;    // optional map file of hydran-convert
    std::string output;    // default: the results file's name with .html
    bool geometry_found = false;  // looked for beside the results, not named
    bool version = false;         // --version
};

// Exit statuses.
constexpr int VIEW_OK = 0;
constexpr int VIEW_FILES_FAULT = 1;  // files that cannot be read or do not fit each other
constexpr int VIEW_USAGE = 2;

// Parses the arguments; on a usage error returns false with the reason.
// `help` is set for --help.
bool parse_view_arguments(int argc, const char* const* argv, ViewOptions& options, bool& help,
                          std::string* error);

// Reads, lays out and writes the page. Messages go to `err`.
int run_view(const ViewOptions& options, std::FILE* err);

// The whole program.
int view_main(int argc, const char* const* argv);

const char* view_usage_text();
const char* view_version_text();

}  // namespace hydran::view
