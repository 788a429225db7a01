// Writes the benchmark networks into a folder: the generated grids of the
// whole-run benchmark as data files, and the two grids of the comparison
// with the peer solver both as data files and as the peer's INP files.
//   grid_files DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/grid_data_set.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "grid_files: cannot write %s\n", path.c_str());
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: grid_files DIR\n", stderr);
        return 2;
    }
    using namespace hydran::testing;
    const std::string dir = std::string(argv[1]) + "/";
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
    return ok ? 0 : 1;
}
