#include "convert/inp_run.h"
#include "driver/run.h"

int main(int argc, char** argv) {
    hydran::Units io;
    // An INP network is imported first and run as its card images.
    int status = hydran::convert::run_inp_command_line(io, argc, argv);
    return status >= 0 ? status : hydran::run_program(io, argc, argv);
}
