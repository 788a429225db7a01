// hydran-view: the display program for the LINEPLOT files of a HYDRAN run.
#include "view/view_program.h"

int main(int argc, char** argv) { return hydran::view::view_main(argc, argv); }
