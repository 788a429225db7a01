// Loads the card set named on the command line, changes a demand, runs it
// and prints the first junction's pressure: 0 when all went well.
#include <cstdio>

#include "hydran/hydran.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        hydran::Network net = hydran::Network::from_card_file(argv[1]);
        net.set_junction_demand(0, net.junction_demand(0) * 2.0);
        const hydran::Results r = net.run();
        std::printf("%s %s %.2f %s\n", net.junction_id(0).c_str(), net.flow_unit().c_str(),
                    r.junction_pressure.at(0, 0), net.pressure_unit().c_str());
        return r.converged.front() ? 0 : 1;
    } catch (const hydran::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
