// The phases of an INP import, timed one by one on one file: reading the
// file, building the card set, writing its records and reading them back
// through the program's input. With /usr/bin/time -v around it, the peak
// memory of the import alone.
//
//   import_phases NET.inp
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "inp/card_check.h"
#include "inp/card_set.h"
#include "inp/import.h"
#include "inp/inp_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Megabytes the heap holds now.
double heap_mb() { return double(mallinfo2().uordblks + mallinfo2().hblkhd) / 1e6; }

double seconds_since(Clock::time_point& start) {
    const Clock::time_point now = Clock::now();
    const double s = std::chrono::duration<double>(now - start).count();
    start = now;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hydran::inp;
    if (argc != 2) {
        std::fputs("usage: import_phases NET.inp\n", stderr);
        return 2;
    }
    Clock::time_point t = Clock::now();
    InpFile inp;
    if (!read_inp_file(argv[1], inp)) {
        std::fprintf(stderr, "import_phases: cannot read %s\n", argv[1]);
        return 1;
    }
    const double read = seconds_since(t);
    const double read_mb = heap_mb();
    ImportResult r;
    import_inp(std::move(inp), argv[1], ImportOptions{}, r);
    const double build = seconds_since(t);
    const double build_mb = heap_mb();
    const RecordFields fields =
        card_format_misfits(r.set).empty() ? RecordFields::CardFormat : RecordFields::Unbounded;
    std::string text, error;
    const bool written = write_card_images(r.set, text, error, fields);
    const double write = seconds_since(t);
    const double write_mb = heap_mb();
    const bool checked = written && check_card_images(text, r.set, error, fields);
    const double check = seconds_since(t);
    if (!r.refusals.empty() || !checked) {
        std::fprintf(stderr, "import_phases: %s\n", r.refusals.empty() ? error.c_str() : r.refusals[0].c_str());
        return 1;
    }
    std::printf("%zu pipes: read %.3f s, build %.3f s, write %.3f s, read back %.3f s; heap after each %.0f, %.0f, "
                "%.0f MB\n",
                r.set.pipes.size(), read, build, write, check, read_mb, build_mb, write_mb);
    return 0;
}
