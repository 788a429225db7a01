// Writes the benchmark networks into a folder: the generated grids of the
// whole-run benchmark as data files, and the two grids of the comparison
// with the peer solver both as data files and as the peer's INP files;
// with --scale also the grids of the scaling benchmark (sparse_N, full_N
// and their 24-hour EPS versions, N = 1000 to 20000 pipes), both ways (the
// grids of more than 9,999 junctions with wide node fields); with --sizes
// the sparse and full grids of the given pipe counts only, as INP files,
// and as data files where the card format holds them (the EPS versions
// up to 100,000 pipes).
//   grid_files [--scale] DIR
//   grid_files --sizes DIR PIPES...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/grid_card_set.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "grid_files: cannot write %s\n", path.c_str());
    return bool(out);
}

// The grids of the native comparison (bench/peer/native.sh).
int write_sized_grids(const std::string& dir, int count, char** sizes) {
    using namespace hydran::testing;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const int pipes = std::atoi(sizes[i]);
        if (pipes < 100) {
            std::fprintf(stderr, "grid_files: %s is no pipe count of 100 or more\n", sizes[i]);
            return 2;
        }
        for (bool eps : {false, true}) {
            if (eps && pipes > 100000) continue;  // the peer's EPS alone would take hours
            const std::string tail = std::to_string(pipes) + (eps ? "_eps" : "");
            for (bool full : {false, true}) {
                const GridSpec g = full ? full_grid_of(pipes, eps) : sparse_grid_of(pipes, eps);
                const std::string name = dir + (full ? "full_" : "sparse_") + tail;
                ok = ok && write_file(name + ".inp", grid_inp(g));
                const std::string cards = grid_data_file(g);
                if (!cards.empty()) ok = ok && write_file(name + ".dat", cards);
            }
        }
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--sizes")
        return write_sized_grids(std::string(argv[2]) + "/", argc - 3, argv + 3);
    const bool scale = argc == 3 && std::string(argv[1]) == "--scale";
    if (argc != 2 && !scale) {
        std::fputs("usage: grid_files [--scale] DIR | grid_files --sizes DIR PIPES...\n", stderr);
        return 2;
    }
    using namespace hydran::testing;
    const std::string dir = std::string(argv[argc - 1]) + "/";
    bool ok = write_file(dir + "grid_100.dat", grid_data_set(7, 8)) &&
              write_file(dir + "grid_500.dat", grid_data_set(16, 17)) &&
              write_file(dir + "grid_1000.dat", grid_data_set(22, 23)) &&
              write_file(dir + "grid_1000_eps.dat", grid_data_set(22, 23, true));
    struct Named {
        const char* name;
        GridSpec shape;
    } grids[] = {{"sparse", sparse_grid(false)},
                 {"sparse_eps", sparse_grid(true)},
                 {"full", full_grid(false)},
                 {"full_eps", full_grid(true)}};
    for (const Named& g : grids) {
        ok = ok && write_file(dir + g.name + ".dat", grid_data_set(g.shape)) &&
             write_file(dir + g.name + ".inp", grid_inp(g.shape));
    }
    if (scale) {
        for (int pipes : {1000, 2500, 5000, 10000, 20000})
            for (bool eps : {false, true}) {
                const std::string tail = std::to_string(pipes) + (eps ? "_eps" : "");
                const GridSpec shapes[2] = {sparse_grid_of(pipes, eps), full_grid_of(pipes, eps)};
                const std::string names[2] = {"sparse_" + tail, "full_" + tail};
                for (int k = 0; k < 2; ++k)
                    ok = ok && write_file(dir + names[k] + ".dat", grid_data_file(shapes[k])) &&
                         write_file(dir + names[k] + ".inp", grid_inp(shapes[k]));
            }
    }
    return ok ? 0 : 1;
}
