// A generated data file for tests and benchmarks: a grid of rows x cols
// junctions (1000 ft pipes, 8 in across, 6 in down, C 110, 10 GPM at every
// junction of elevation 100 ft) fed by a reservoir at grade 300 ft at its
// first corner. With `eps`, two tanks on the other corners (pipes 2 and 3)
// and a 24-hour simulation of 1-hour periods. One regular run, then the end.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

namespace hydran::testing {

inline std::string grid_data_set(int rows, int cols, bool eps = false) {
    auto node = [cols](int r, int c) { return r * cols + c + 1; };
    std::ostringstream pipes;
    int pipe_count = 0;
    auto pipe = [&](int n1, int n2, double diameter, double grade) {
        char line[96];
        std::snprintf(line, sizeof line, "0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f\n", n1, n2,
                      1000.0, diameter, 110.0, 0.0, 0.0, grade);
        pipes << line;
        ++pipe_count;
    };
    pipe(0, node(0, 0), 16.0, 300.0);
    if (eps) {
        pipe(0, node(rows - 1, cols - 1), 12.0, 280.0);
        pipe(0, node(0, cols - 1), 12.0, 270.0);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) pipe(node(r, c), node(r, c + 1), 8.0, 0.0);
            if (r + 1 < rows) pipe(node(r, c), node(r + 1, c), 6.0, 0.0);
        }
    char control[96];
    std::snprintf(control, sizeof control, "%1d%4d%5d%5d%5d%5d%5d\n", eps ? 1 : 0, 1, pipe_count,
                  rows * cols, 0, 0, 1);
    std::ostringstream data;
    data << control << "GENERATED GRID\n\n\n" << pipes.str();
    for (int n = 1; n <= rows * cols; ++n) {
        char junction[64];
        std::snprintf(junction, sizeof junction, "%10.3f%10.3f%5d\n", 10.0, 100.0, n);
        data << junction;
    }
    data << "\n\n";  // end of the junction records; the option record
    if (eps) {
        data << "   24.0000    1.0000    2\n";
        data << "    2    300.00    250.00     40.00       .00\n";
        data << "    3    300.00    250.00     40.00       .00\n";
    }
    data << "   -2.0000\n";
    return data.str();
}

}  // namespace hydran::testing
