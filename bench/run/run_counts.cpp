// The solver's work on one data file, from a whole run inside this process:
// solutions, and per solution the trials (systems solved), pattern
// analyses, refactorisations on a stored pattern (and of them those in
// double precision, and the refactorisations that failed and took fresh
// pivots), with the stored entries of the last factor.
//   run_counts DATA REPORT
#include <cstdio>
#include <fstream>
#include <string>

#include "driver/run.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: run_counts DATA REPORT\n", stderr);
        return 2;
    }
    hydran::RunFiles files;
    files.input = argv[1];
    files.report = argv[2];
    hydran::SolverTally tally;
    files.tally = &tally;
    std::FILE* console_in = std::fopen("/dev/null", "r");
    std::FILE* console_out = std::fopen("/dev/null", "w");
    hydran::FileUnits io;
    io.set_console(console_in, console_out);
    const int status = hydran::run_analysis(io, files);
    int solutions = 0;
    std::ifstream report(argv[2]);
    for (std::string line; std::getline(report, line);)
        if (line.find("THE RESULTS ARE OBTAINED AFTER") != std::string::npos) ++solutions;
    const double per = solutions > 0 ? 1.0 / solutions : 0.0;
    std::printf("solutions %d trials %.2f analyses %.2f refactorisations %.2f wide %.2f factor_entries %d"
                " fallbacks %.2f%s\n",
                solutions, double(tally.systems_solved) * per, double(tally.analyses) * per,
                double(tally.refactorisations) * per, double(tally.wide_refactorisations) * per,
                tally.factor_entries, double(tally.refactor_fallbacks) * per,
                status == 0 ? "" : " (the run did not complete)");
    return status == 0 ? 0 : 1;
}
