#include "driver/run.h"

int main(int argc, char** argv) {
    hydran::Units io;
    return hydran::run_program(io, argc, argv);
}
