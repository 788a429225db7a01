// Scenarios per second of a sweep, on one thread and on several: the
// network loaded once, then the sweep timed as a whole (best of a few
// runs after one that warms the caches up).
//   sweep_rates fire-flow NET --flow F [--count N] [--repeat R] [--workers 1,2]
//   sweep_rates criticality NET [--count N] [--repeat R] [--workers 1,2]
// --repeat R sweeps the list of junctions or pipes R times over, so that a
// small network's sweep lasts long enough for the start of the threads not
// to count.
// Prints one line per worker count: network, sweep, workers, scenarios,
// best seconds, scenarios per second, and the rate per worker.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sweep/sweep.h"

namespace {

bool is_inp(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".inp"; }

std::vector<int> parse_workers(const std::string& list) {
    std::vector<int> workers;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = std::min(list.find(',', start), list.size());
        workers.push_back(std::atoi(list.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
    return workers;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: sweep_rates fire-flow|criticality NET [--flow F] [--count N] [--repeat R] [--workers 1,2]\n", stderr);
        return 2;
    }
    const std::string kind = argv[1], path = argv[2];
    double flow = 0;
    std::size_t count = 0, repeat = 1;
    std::vector<int> workers{1, 2};
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--flow") flow = std::atof(argv[i + 1]);
        else if (option == "--count") count = static_cast<std::size_t>(std::atol(argv[i + 1]));
        else if (option == "--repeat") repeat = std::max<std::size_t>(1, std::atol(argv[i + 1]));
        else if (option == "--workers") workers = parse_workers(argv[i + 1]);
    }
    try {
        const hydran::Network net =
            is_inp(path) ? hydran::Network::from_inp_file(path) : hydran::Network::from_card_file(path);
        std::vector<std::string> ids;
        const bool fire = kind == "fire-flow";
        const int available = fire ? net.junction_count() : net.pipe_count();
        const int n = count ? static_cast<int>(std::min<std::size_t>(count, available)) : available;
        for (std::size_t r = 0; r < repeat; ++r)
            for (int i = 0; i < n; ++i) ids.push_back(fire ? net.junction_id(i) : net.pipe_id(i));
        for (int w : workers) {
            hydran::sweep::Options options;
            options.workers = w;
            double best = 1e300;
            for (int run = 0; run < 4; ++run) {
                auto start = std::chrono::steady_clock::now();
                auto rows = fire ? hydran::sweep::fire_flow(net, flow, ids, options)
                                 : hydran::sweep::criticality(net, ids, options);
                std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
                if (run > 0) best = std::min(best, seconds.count());
            }
            const double scenarios = static_cast<double>(ids.size());
            std::printf("%s\t%s\t%d\t%zu\t%.3f\t%.0f\t%.0f\n", path.c_str(), kind.c_str(), w, ids.size(), best,
                        scenarios / best, scenarios / best / w);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sweep_rates: %s\n", e.what());
        return 1;
    }
}
