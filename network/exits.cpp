#include "network/exits.h"

#include <cstring>

namespace hydran {

void capacity_exit(Units& io, const char* what, int capacity, int value) {
    char name[24];
    std::memset(name, ' ', sizeof name);
    std::size_t n = std::min(std::strlen(what), sizeof name);
    std::memcpy(name, what, n);
    io.write(UNIT_REPORT,
             "(/' *** CAPACITY EXCEEDED - NUMBER OF ',A24,' LIMIT =',I6,'  FOUND =',I6,' ***')",
             {Out::chars(name, 24), capacity, value});
    error_exit();
}

}  // namespace hydran
