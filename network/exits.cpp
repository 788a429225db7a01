/*
 * Writes the report lines for memory shortages and exceeded capacities; only the capacity case
 * ends the run itself.
 */
#include "network/exits.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace hydran {

void write_memory_shortage(FileUnits& io, std::size_t bytes, const char* what) {
    // A null or empty name falls back to "TABLES".
    const std::string name = what && *what ? what : "TABLES";
    // Rounds up, so 1 byte shows as 1 KB and 1025 bytes as 2.
    const std::size_t kilobytes = (bytes + 1023) / 1024;
    const int shown = kilobytes > INT32_MAX ? INT32_MAX : static_cast<int>(kilobytes);
    io.write(UNIT_REPORT,
             "(/' *** NOT ENOUGH MEMORY FOR THE ',A,' OF THIS DATA SET -',I11,' KB WERE ASKED FOR ***')",
             {Out::chars(name.c_str(), static_cast<int>(name.size())), shown});
}

void write_memory_shortage_of_unknown_size(FileUnits& io) {
    io.write(UNIT_REPORT, "(/' *** NOT ENOUGH MEMORY FOR THIS DATA SET - THE SIZE ASKED FOR IS NOT KNOWN ***')");
}

void capacity_exit(FileUnits& io, const char* what, int capacity, int value) {
    char name[24];
    std::memset(name, ' ', sizeof name);
    // Longer names are cut to the 24 columns of A24; shorter ones keep trailing blanks.
    std::size_t n = std::min(std::strlen(what), sizeof name);
    std::memcpy(name, what, n);
    io.write(UNIT_REPORT,
             "(/' *** CAPACITY EXCEEDED - NUMBER OF ',A24,' LIMIT =',I6,'  FOUND =',I6,' ***')",
             {Out::chars(name, 24), capacity, value});
    // Throws, so the report line must be written first.
    error_exit();
}

}  // namespace hydran
