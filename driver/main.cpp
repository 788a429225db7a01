#include <cstdio>
#include <new>

#include "driver/inp_run.h"
#include "driver/map_ids.h"
#include "driver/run.h"

int main(int argc, char** argv) {
    hydran::FileUnits io;
    try {
        // An INP network is imported first and run as its card images.
        int status = hydran::run_inp_command_line(io, argc, argv);
        return status >= 0 ? status : hydran::run_program(io, argc, argv, hydran::ids_of_map_file_beside);
    } catch (const std::bad_alloc&) {
        // The memory ran out even for the lines that say a data set does
        // not fit it: what was written stays, and the run fails.
        io.flush_all();
        std::fputs(" *** HYDRAN RAN OUT OF MEMORY\n", stderr);
        return 1;
    }
}
