#include "driver/run.h"

int main() {
    hydran::Units io;
    return hydran::run_program(io);
}
