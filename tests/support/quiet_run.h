// A whole analysis run inside the test program, for the harnesses that run
// many data files in turn and look only at how each run ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/run.h"
#include "records/file_units.h"

namespace hydran::testing {

struct QuietRun {
    int status = -1;              // run_analysis's exit status
    long nonfinite_numbers = -1;  // NaN or infinity written anywhere
};

// Runs STEM.dat of the current folder with the console on /dev/null,
// writing STEM.rpt and the LINEPLOT files (STEM.res), with at most
// `trial_work_limit` trials of work.
inline QuietRun run_quietly(const std::string& stem, int64_t trial_work_limit) {
    QuietRun run;
    std::FILE* console_in = std::fopen("/dev/null", "r");
    std::FILE* console_out = std::fopen("/dev/null", "w");
    if (!console_in || !console_out) {
        if (console_in) std::fclose(console_in);
        if (console_out) std::fclose(console_out);
        return run;
    }
    {
        FileUnits io;  // flushes the console when it goes, so it goes first
        io.set_console(console_in, console_out);
        RunFiles files;
        files.input = stem + ".dat";
        files.report = stem + ".rpt";
        files.lineplot = true;
        files.results = stem + ".res";
        files.trial_work_limit = trial_work_limit;
        run.status = run_analysis(io, files);
        run.nonfinite_numbers = io.nonfinite_numbers_written();
    }
    std::fclose(console_in);
    std::fclose(console_out);
    return run;
}

}  // namespace hydran::testing
