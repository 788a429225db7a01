/*
 * Passes the arguments and standard streams to run_command_line, returning its status.
 */
#include <cstdio>

#include "sweep/command_line.h"

int main(int argc, char** argv) { return hydran::sweep::run_command_line(argc, argv, stdout, stderr); }
